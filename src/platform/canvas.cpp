#include "platform/canvas.h"

#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

QColor ToQColor(TColor color) {
  return QColor::fromRgb(static_cast<QRgb>(color) | 0xFF000000u);
}

}  // namespace

Canvas::Canvas(int width, int height, qreal devicePixelRatio)
    : width_(width),
      height_(height),
      image_(static_cast<int>(std::ceil(width * devicePixelRatio)),
             static_cast<int>(std::ceil(height * devicePixelRatio)), QImage::Format_RGB32),
      fontName_(QLatin1String(EmbeddedFamily)) {
  image_.setDevicePixelRatio(devicePixelRatio);
  image_.fill(ToQColor(clWhite));
}

int Canvas::FontEmPixels() const {
  return static_cast<int>(std::lround(fontSize_ * static_cast<double>(LogicalPixelsPerInch) / 72));
}

void Canvas::FillWith(const QRect& rect, TColor color) {
  if (rect.isEmpty()) return;
  QPainter painter(&image_);
  painter.fillRect(rect, ToQColor(color));
}

void Canvas::FillRect(const TRect& rect) {
  FillWith(ToQRect(rect), brushColor_);
  Changed(ToQRect(rect));
}

void Canvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void Canvas::LineTo(int x, int y) {
  if (y == penY_ && x != penX_) {
    FillWith(ToQRect({.Left = std::min(penX_, x + 1),
                      .Top = y,
                      .Right = std::max(penX_ + 1, x),
                      .Bottom = y + 1}),
             clBlack);
  } else if (x == penX_ && y != penY_) {
    FillWith(ToQRect({.Left = x,
                      .Top = std::min(penY_, y + 1),
                      .Right = x + 1,
                      .Bottom = std::max(penY_ + 1, y)}),
             clBlack);
  } else if (x != penX_) {
    QPainter painter(&image_);
    painter.setPen(QPen(ToQColor(clBlack), 1));
    painter.drawLine(penX_, penY_, x, y);
  }
  const QRect touched(QPoint(std::min(penX_, x), std::min(penY_, y)),
                      QPoint(std::max(penX_, x), std::max(penY_, y)));
  MoveTo(x, y);
  Changed(touched);
}

void Canvas::TextOut(int x, int y, const QString& text) {
  const FontFace& face = EmbeddedFace();
  const int em = FontEmPixels();
  const FontFace::Layout layout = face.LayOut(text, em);
  const int ascent = face.Ascent(em);
  const QRect box(x, y, layout.Width, ascent + face.Descent(em));
  FillWith(box, brushColor_);

  QList<QPointF> positions;
  positions.reserve(static_cast<qsizetype>(layout.Offsets.size()));
  for (int offset : layout.Offsets) positions.append(QPointF(offset, 0));
  QGlyphRun run;
  run.setRawFont(face.AtSize(em));
  run.setGlyphIndexes(layout.Glyphs);
  run.setPositions(positions);

  QPainter painter(&image_);
  painter.setPen(ToQColor(fontColor_));
  painter.drawGlyphRun(QPointF(x, y + ascent), run);
  // Ink may overhang the text's box by a pixel or two.
  const QRect ink = run.boundingRect().translated(x, y + ascent).toAlignedRect();
  Changed(box.united(ink));
}

int Canvas::TextWidth(const QString& text) const {
  return EmbeddedFace().LayOut(text, FontEmPixels()).Width;
}

int Canvas::TextHeight(const QString& /*text*/) const {
  const int em = FontEmPixels();
  return EmbeddedFace().Ascent(em) + EmbeddedFace().Descent(em);
}

void Canvas::Changed(const QRect& area) const {
  const QRect clipped = area.intersected(QRect(0, 0, width_, height_));
  if (changed_ && !clipped.isEmpty()) changed_(clipped);
}

}  // namespace talvex
