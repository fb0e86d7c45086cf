#pragma once

#include <string>
#include <vector>

namespace talvex {

// A display's size in its own device pixels.
struct PixelSize {
  int Width = 0;
  int Height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A Wayland output as the compositor announces it: its current mode, in the
// panel's device pixels, and the whole scale it asks clients to draw at (a
// fractional scale is announced rounded up).
struct WaylandOutput {
  PixelSize Mode;
  int Scale = 1;
};

// The outputs of the Wayland display that WAYLAND_DISPLAY names; none where
// it cannot be reached.
std::vector<WaylandOutput> ReadWaylandOutputs();

// The sizes of the monitors of the X display (XWayland's, in a Wayland
// session) that display names, in the X screen's pixels; none where it
// cannot be reached.
std::vector<PixelSize> ReadXMonitors(const std::string& display);

}  // namespace talvex
