#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWindow>
#include <chrono>
#include <optional>

class QWidget;

namespace talvex {

// Centres a top-level window on the primary screen before it is shown, so
// that it never moves once mapped: its outer frame, where the X window
// manager announces the frame it will draw (FrameExtentsBeforeMapping), and
// its client area where no manager runs. Where a manager announces no frame,
// or an empty one on XWayland, the window gets no position and the manager
// places it. On Wayland the compositor places it. docs/developing.md has
// what each manager does.
void PlaceCentred(QWidget& window);

// Where the top-left corner of a window's outer frame goes to centre it on a
// screen: half the difference of the sizes, truncated and never below 0, from
// the screen's own corner. QStyle::alignedRect halves each size on its own,
// which is a pixel off where the screen's size is even and the window's odd
// (1280 / 2 - 453 / 2 = 414, but (1280 - 453) / 2 = 413).
QPoint CentredOrigin(const QRect& screen, const QSize& outer);

// The frame that the X window manager will draw around a top-level window
// that is not yet mapped, asked for the standard way: _NET_REQUEST_FRAME_EXTENTS,
// answered with _NET_FRAME_EXTENTS. None where the platform is not X11,
// without a window manager, where the manager does not offer the request, or
// where it does not answer within patience.
std::optional<QMargins> FrameExtentsBeforeMapping(const QWindow& window,
                                                  std::chrono::milliseconds patience);

}  // namespace talvex
