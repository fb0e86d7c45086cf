#pragma once

#include <string>
#include <string_view>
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

// What an X display (XWayland's, in a Wayland session) tells its clients
// of its pixels.
struct XScreen {
  // The sizes of its monitors, in the X screen's pixels; none where it cannot
  // be reached.
  std::vector<PixelSize> Monitors;
  // Xft.dpi in its resources (RESOURCE_MANAGER), by which X clients scale
  // themselves; 0 where none is set.
  int XftDpi = 0;
};

XScreen ReadXScreen(const std::string& display);

// Xft.dpi in the text of an X resource database; 0 where it holds none.
int XftDpiOf(std::string_view resources);

}  // namespace talvex
