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
// that it never moves once mapped. Where the X window manager announces the
// frame it will draw, the outer frame is centred by it. Where it announces
// none (KWin), or an empty one inside a Wayland compositor (mutter 48 builds
// its frames only at mapping), the window gets no position, and the manager
// centres it, frame and all. Where no manager runs, or one on a plain X
// server announced an empty frame, the client area is centred. A Wayland
// client cannot place itself: there the compositor does.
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
