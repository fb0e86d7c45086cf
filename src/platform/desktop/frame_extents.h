#pragma once

#include <QMargins>
#include <chrono>
#include <cstdint>
#include <string>

namespace talvex {

// The frame that the X window manager will draw around a top-level window
// that is not yet mapped, asked for the standard way: _NET_REQUEST_FRAME_EXTENTS,
// answered with _NET_FRAME_EXTENTS. Knowing it before the window is mapped
// lets the window be placed by its outer frame, so that it never moves once
// shown. Zero without a window manager, where the window manager does not
// offer the request, or where it does not answer within patience.
QMargins FrameExtentsBeforeMapping(const std::string& display, uint32_t window,
                                   std::chrono::milliseconds patience);

}  // namespace talvex
