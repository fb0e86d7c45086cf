#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/pixel_size.h"

namespace talvex {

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

// Reads it on a connection of its own, closed at once.
XScreen ReadXScreen(const std::string& display);

// Xft.dpi in the text of an X resource database; 0 where it holds none.
int XftDpiOf(std::string_view resources);

}  // namespace talvex
