#pragma once

#include <QMargins>
#include <QWindow>
#include <chrono>
#include <optional>

namespace talvex {

// The frame that the X window manager will draw around a top-level window
// that is not yet mapped, asked for the standard way: _NET_REQUEST_FRAME_EXTENTS,
// answered with _NET_FRAME_EXTENTS. Knowing it before the window is mapped
// lets the window be placed by its outer frame, so that it never moves once
// shown. None where the platform is not X11, without a window manager, where
// the window manager does not offer the request, or where it does not answer
// within patience. Some window managers answer zero for a frame they only
// build at mapping.
std::optional<QMargins> FrameExtentsBeforeMapping(const QWindow& window,
                                                  std::chrono::milliseconds patience);

}  // namespace talvex
