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

Canvas::Canvas(int width, int height, const FontLibrary& fonts, qreal devicePixelRatio)
    : width_(width),
      height_(height),
      image_(static_cast<int>(std::ceil(width * devicePixelRatio)),
             static_cast<int>(std::ceil(height * devicePixelRatio)), QImage::Format_RGB32),
      fonts_(fonts),
      fontName_(QStringLiteral("Tahoma")) {
  image_.setDevicePixelRatio(devicePixelRatio);
  image_.fill(ToQColor(clWhite));
}

void Canvas::SetFontName(const QString& name) {
  if (name == fontName_) return;
  fontName_ = name;
  face_ = nullptr;
}

const FontFace& Canvas::Face() const {
  if (face_ == nullptr) face_ = &fonts_.Find(fontName_);
  return *face_;
}

void Canvas::SetFontSize(int points) {
  fontSize_ = points;
}

int Canvas::FontEmPixels() const {
  return static_cast<int>(std::lround(fontSize_ * static_cast<double>(LogicalPixelsPerInch) / 72));
}

void Canvas::FillWith(const TRect& rect, TColor color) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  QPainter painter(&image_);
  painter.fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                   ToQColor(color));
}

void Canvas::FillRect(const TRect& rect) {
  FillWith(rect, brushColor_);
  Changed(rect);
}

void Canvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void Canvas::LineTo(int x, int y) {
  if (y == penY_ && x != penX_) {
    FillWith({std::min(penX_, x + 1), y, std::max(penX_ + 1, x), y + 1}, clBlack);
  } else if (x == penX_ && y != penY_) {
    FillWith({x, std::min(penY_, y + 1), x + 1, std::max(penY_ + 1, y)}, clBlack);
  } else if (x != penX_) {
    QPainter painter(&image_);
    painter.setPen(QPen(ToQColor(clBlack), 1));
    painter.drawLine(penX_, penY_, x, y);
  }
  const TRect touched{std::min(penX_, x), std::min(penY_, y), std::max(penX_, x) + 1,
                      std::max(penY_, y) + 1};
  MoveTo(x, y);
  Changed(touched);
}

void Canvas::TextOut(int x, int y, const QString& text) {
  const int em = FontEmPixels();
  const FontFace::Layout layout = Face().LayOut(text, em);
  const int ascent = Face().Ascent(em);
  FillWith({x, y, x + layout.Width, y + ascent + Face().Descent(em)}, brushColor_);

  QList<QPointF> positions;
  positions.reserve(static_cast<qsizetype>(layout.Offsets.size()));
  for (int offset : layout.Offsets) positions.append(QPointF(offset, 0));
  QGlyphRun run;
  run.setRawFont(Face().AtSize(em));
  run.setGlyphIndexes(layout.Glyphs);
  run.setPositions(positions);

  QPainter painter(&image_);
  painter.setPen(ToQColor(fontColor_));
  painter.drawGlyphRun(QPointF(x, y + ascent), run);
  // Ink may overhang the text's box by a pixel or two.
  const QRect ink = run.boundingRect().translated(x, y + ascent).toAlignedRect();
  Changed({std::min(x, ink.left()), std::min(y, ink.top()),
           std::max(x + layout.Width, ink.right() + 1),
           std::max(y + ascent + Face().Descent(em), ink.bottom() + 1)});
}

int Canvas::TextWidth(const QString& text) const {
  return Face().LayOut(text, FontEmPixels()).Width;
}

int Canvas::TextHeight(const QString& /*text*/) const {
  const int em = FontEmPixels();
  return Face().Ascent(em) + Face().Descent(em);
}

void Canvas::Changed(const TRect& area) const {
  if (!changed_) return;
  const TRect clipped{std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, width_),
                      std::min(area.Bottom, height_)};
  if (clipped.Right > clipped.Left && clipped.Bottom > clipped.Top) changed_(clipped);
}

}  // namespace talvex
