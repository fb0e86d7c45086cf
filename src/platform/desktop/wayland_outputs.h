#pragma once

#include <vector>

#include "platform/desktop/pixel_size.h"

namespace talvex {

// A Wayland output as the compositor announces it: its current mode, in the
// panel's device pixels, and the whole scale it asks clients to draw at (a
// fractional scale is announced rounded up).
struct WaylandOutput {
  PixelSize Mode;
  int Scale = 1;
};

// The outputs of the Wayland display that WAYLAND_DISPLAY names, read on a
// connection of their own that is closed at once; none where it cannot be
// reached.
std::vector<WaylandOutput> ReadWaylandOutputs();

}  // namespace talvex
