#include "support/pixels.h"

#include "board/geometry.h"

namespace talvex::sim {

QRect InkBounds(const QImage& image, const QRect& area) {
  QRect bounds;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixel(x, y) != White) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& wrong) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += wrong(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

QImage Rendered(const std::function<void(Canvas&)>& draw) {
  Canvas canvas(BoardWidth, BoardHeight);
  draw(canvas);
  return canvas.Image();
}

}  // namespace talvex::sim
