#include "platform/desktop/platform_choice.h"

#include <algorithm>
#include <cstdlib>

#include "platform/logical_pixels.h"

namespace talvex {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// An output turned a quarter shows its mode turned; X has it turned already.
PixelSize Upright(PixelSize size) {
  if (size.Width < size.Height) std::swap(size.Width, size.Height);
  return size;
}

// Whether every output's mode is the size of an X monitor of its own.
bool XShowsEveryOutputsPixels(const std::vector<WaylandOutput>& outputs,
                              std::vector<PixelSize> monitors) {
  std::ranges::transform(monitors, monitors.begin(), Upright);
  for (const WaylandOutput& output : outputs) {
    const auto match = std::ranges::find(monitors, Upright(output.Mode));
    if (match == monitors.end()) return false;
    monitors.erase(match);
  }
  return true;
}

}  // namespace

SessionEnvironment ReadSessionEnvironment() {
  return {.QtPlatform = Variable("QT_QPA_PLATFORM"),
          .WaylandDisplay = Variable("WAYLAND_DISPLAY"),
          .SessionType = Variable("XDG_SESSION_TYPE"),
          .X11Display = Variable("DISPLAY")};
}

std::string ChosenPlatform(const SessionEnvironment& session, const DisplayReaders& read) {
  if (!session.QtPlatform.empty()) return {};
  const bool wayland = !session.WaylandDisplay.empty() || session.SessionType == "wayland";
  if (!wayland || session.X11Display.empty()) return {};
  if (!read.XWaylandRuns(session.X11Display)) return "wayland";
  const std::vector<WaylandOutput> outputs = read.WaylandOutputs();
  // Without an answer from the Wayland display, only XWayland is left.
  const bool scaled = std::ranges::any_of(outputs, [](const auto& o) { return o.Scale > 1; });
  if (!scaled) return "xcb";
  const XScreen x = read.X(session.X11Display);
  return XShowsEveryOutputsPixels(outputs, x.Monitors) && x.XftDpi > LogicalPixelsPerInch
             ? "xcb"
             : "wayland";
}

}  // namespace talvex
