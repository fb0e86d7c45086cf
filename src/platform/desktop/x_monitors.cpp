/*
 * Asks an X server for the pixel size of each monitor, on a connection that closes on return; with
 * no monitor list the whole screen counts as one, and a failed connection gives an empty result.
 */
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <memory>

#include "platform/desktop/output_pixels.h"
#include "platform/desktop/xcb_reply.h"

namespace talvex {

std::vector<PixelSize> ReadXMonitors(const std::string& display) {
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display.c_str(), &screenNumber), &xcb_disconnect);
  xcb_connection_t* const c = connection.get();
  if (xcb_connection_has_error(c) != 0) return {};
  auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
  // A display string can name a screen: ":0.1" sets screenNumber to 1, so the iterator steps once.
  // With fewer screens than that, rem reaches 0 and the result is empty.
  for (; screens.rem != 0 && screenNumber > 0; --screenNumber) xcb_screen_next(&screens);
  const xcb_screen_t* const screen = screens.data;
  if (screens.rem == 0 || screen == nullptr) return {};
  // Every XWayland has RandR 1.5's monitors, one for each Wayland output.
  const auto monitors = OwnedReply(
      xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr));
  if (monitors == nullptr || monitors->nMonitors == 0) {
    return {{.Width = screen->width_in_pixels, .Height = screen->height_in_pixels}};
  }
  std::vector<PixelSize> sizes;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem != 0;
       xcb_randr_monitor_info_next(&it)) {
    sizes.push_back({.Width = it.data->width, .Height = it.data->height});
  }
  return sizes;
}

}  // namespace talvex
