/*
 * Reads the monitor sizes and the font DPI that an X server holds for its clients. ReadXScreen
 * connects, steps to the screen that the display string names and hands it to both readers while
 * the connection, which owns the screen data, is still open. The resource text is copied out of
 * its reply and then parsed without the server.
 */
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

#include "platform/desktop/x_screen.h"
#include "platform/desktop/xcb_reply.h"

namespace talvex {

namespace {

std::vector<PixelSize> Monitors(xcb_connection_t* c, const xcb_screen_t& screen) {
  // Every XWayland has RandR 1.5's monitors, one for each Wayland output.
  const auto monitors = OwnedReply(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen.root, 1), nullptr));
  if (monitors == nullptr || monitors->nMonitors == 0) {
    return {{.Width = screen.width_in_pixels, .Height = screen.height_in_pixels}};
  }
  std::vector<PixelSize> sizes;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem != 0;
       xcb_randr_monitor_info_next(&it)) {
    sizes.push_back({.Width = it.data->width, .Height = it.data->height});
  }
  return sizes;
}

std::string Resources(xcb_connection_t* c, const xcb_screen_t& screen) {
  // A desktop's resources fit in far less than this.
  constexpr uint32_t MaxResourceWords = 1 << 16;
  const auto value = OwnedReply(
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, screen.root, XCB_ATOM_RESOURCE_MANAGER,
                                              XCB_ATOM_STRING, 0, MaxResourceWords),
                             nullptr));
  // A root window without the property answers with format 0, so a missing database becomes empty
  // text and ends as a DPI of 0.
  if (!value || value->format != 8) return {};
  return {static_cast<const char*>(xcb_get_property_value(value.get())),
          static_cast<size_t>(xcb_get_property_value_length(value.get()))};
}

}  // namespace

int XftDpiOf(std::string_view resources) {
  constexpr std::string_view Name = "Xft.dpi:";
  int dpi = 0;
  while (!resources.empty()) {
    // On a last line without a newline, find gives npos, which min cuts to the length of the text;
    // the min below likewise keeps end + 1 from passing the end.
    const size_t end = std::min(resources.find('\n'), resources.size());
    std::string_view line = resources.substr(0, end);
    resources.remove_prefix(std::min(end + 1, resources.size()));
    if (!line.starts_with(Name)) continue;
    line.remove_prefix(Name.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Read as a whole number, as Qt reads it: "144.0" is 144.
    int value = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    // A value that is not a number or overflows an int leaves the earlier one standing: "Xft.dpi:
    // 96" followed by "Xft.dpi: x" gives 96.
    if (error == std::errc() && rest != line.data()) dpi = value;  // the last one holds
  }
  return dpi;
}

XScreen ReadXScreen(const std::string& display) {
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display.c_str(), &screenNumber), &xcb_disconnect);
  xcb_connection_t* const c = connection.get();
  if (xcb_connection_has_error(c) != 0) return {};
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (; screens.rem != 0 && screenNumber > 0; --screenNumber) xcb_screen_next(&screens);
  if (screens.rem == 0 || screens.data == nullptr) return {};
  return {.Monitors = Monitors(c, *screens.data), .XftDpi = XftDpiOf(Resources(c, *screens.data))};
}

}  // namespace talvex
