#pragma once

#include <QImage>
#include <QRect>
#include <functional>

#include "platform/canvas.h"

namespace talvex::sim {

inline constexpr QRgb White = 0xFFFFFFFF;
inline constexpr QRgb Black = 0xFF000000;

// The smallest rectangle holding every pixel in area that is not white;
// empty when there is none.
QRect InkBounds(const QImage& image, const QRect& area);

// The number of pixels in area for which wrong holds.
int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& wrong);

// A fresh board-sized canvas with the embedded fonts, drawn by one step.
QImage Rendered(const std::function<void(Canvas&)>& draw);

}  // namespace talvex::sim
