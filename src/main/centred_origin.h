#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace talvex {

// Where the top-left corner of a window's outer frame goes to centre it on a
// screen: half the difference of the sizes, truncated and never below 0, from
// the screen's own corner. QStyle::alignedRect halves each size on its own,
// which is a pixel off where the screen's size is even and the window's odd
// (1280 / 2 - 453 / 2 = 414, but (1280 - 453) / 2 = 413).
QPoint CentredOrigin(const QRect& screen, const QSize& outer);

}  // namespace talvex
