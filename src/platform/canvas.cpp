#include "platform/canvas.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

QColor ToQColor(TColor color) {
  return QColor::fromRgb(static_cast<QRgb>(color) | 0xFF000000u);
}

// Qt's raster engine fills glyphs taller than this many device pixels from
// their outlines instead of its glyph cache. Qt 6.11's engine draws nothing
// for them from a glyph run, so the canvas fills the same outlines itself,
// which gives the pixels that earlier versions draw.
constexpr qreal LargestCachedGlyphPixels = 64;

int Rounded(qreal value) {
  return static_cast<int>(std::lround(value));
}

// The device position of every logical edge from 0 to size. A hairline at p
// spans round(p * ratio) and the round(ratio) device pixels after it; between
// hairlines the edges are spread evenly, so that a ratio of 1 maps every
// edge onto itself.
std::vector<int> DeviceEdges(int size, qreal ratio, std::vector<int> hairlines) {
  const int lineWidth = std::max(1, Rounded(ratio));
  std::vector<std::pair<int, int>> anchors{{0, 0}};
  std::ranges::sort(hairlines);
  for (const int p : hairlines) {
    if (p <= anchors.back().first || p + 1 >= size) continue;
    const int start = std::max(Rounded(p * ratio), anchors.back().second);
    anchors.emplace_back(p, start);
    anchors.emplace_back(p + 1, start + lineWidth);
  }
  anchors.emplace_back(size, std::max(static_cast<int>(std::ceil(size * ratio)),
                                      anchors.back().second + (size - anchors.back().first)));
  std::vector<int> edges(static_cast<size_t>(size) + 1);
  for (size_t i = 0; i + 1 < anchors.size(); ++i) {
    const auto [from, fromDevice] = anchors[i];
    const auto [to, toDevice] = anchors[i + 1];
    for (int x = from; x <= to; ++x) {
      edges[static_cast<size_t>(x)] = fromDevice + Rounded(static_cast<qreal>(x - from) *
                                                           (toDevice - fromDevice) / (to - from));
    }
  }
  return edges;
}

// Draws the laid-out glyphs with the painter's pen colour, their baseline at
// ascent; returns the area their outlines cover.
QRectF DrawGlyphs(QPainter& painter, const QRawFont& font, const FontFace::Layout& layout,
                  int ascent, qreal devicePixels) {
  if (devicePixels > LargestCachedGlyphPixels) {
    QPainterPath outlines;
    outlines.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i < layout.Glyphs.size(); ++i) {
      outlines.addPath(font.pathForGlyph(layout.Glyphs[i])
                           .translated(layout.Offsets[static_cast<size_t>(i)], ascent));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outlines, painter.pen().color());
    return outlines.boundingRect();
  }
  QList<QPointF> positions;
  positions.reserve(layout.Glyphs.size());
  for (const int offset : layout.Offsets) positions.append(QPointF(offset, 0));
  QGlyphRun run;
  run.setRawFont(font);
  run.setGlyphIndexes(layout.Glyphs);
  run.setPositions(positions);
  painter.drawGlyphRun(QPointF(0, ascent), run);
  return run.boundingRect().translated(0, ascent);
}

}  // namespace

Canvas::Canvas(int width, int height, qreal devicePixelRatio, const Hairlines& hairlines)
    : width_(width),
      height_(height),
      ratio_(devicePixelRatio),
      deviceX_(DeviceEdges(width, devicePixelRatio, hairlines.Columns)),
      deviceY_(DeviceEdges(height, devicePixelRatio, hairlines.Rows)),
      image_(deviceX_.back(), deviceY_.back(), QImage::Format_RGB32) {
  image_.fill(ToQColor(clWhite));
}

// Past the canvas's edges, coordinates scale plainly.
int Canvas::DeviceEdge(const std::vector<int>& edges, int logical) const {
  const int size = static_cast<int>(edges.size()) - 1;
  if (logical < 0) return Rounded(logical * ratio_);
  if (logical > size) return edges.back() + Rounded((logical - size) * ratio_);
  return edges[static_cast<size_t>(logical)];
}

QRect Canvas::DeviceRect(const QRect& logical) const {
  if (logical.isEmpty()) return {};
  return {QPoint(DeviceX(logical.left()), DeviceY(logical.top())),
          QPoint(DeviceX(logical.left() + logical.width()) - 1,
                 DeviceY(logical.top() + logical.height()) - 1)};
}

int Canvas::FontEmPixels() const {
  return static_cast<int>(std::lround(fontSize_ * static_cast<double>(LogicalPixelsPerInch) / 72));
}

void Canvas::FillWith(const QRect& rect, TColor color) {
  const QRect device = DeviceRect(rect);
  if (device.isEmpty()) return;
  QPainter painter(&image_);
  painter.fillRect(device, ToQColor(color));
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
    painter.scale(ratio_, ratio_);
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

  QPainter painter(&image_);
  // The text's origin sits on a device pixel, as its box's corner does.
  painter.translate(DeviceX(x), DeviceY(y));
  painter.scale(ratio_, ratio_);
  painter.setPen(ToQColor(fontColor_));
  const QRectF inked = DrawGlyphs(painter, face.AtSize(em), layout, ascent, em * ratio_);
  // Ink may overhang the text's box by a pixel or two.
  const QRect ink = inked.translated(x, y).toAlignedRect();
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
  // At a fractional ratio a device pixel can stand over two logical ones.
  const int margin = std::floor(ratio_) == ratio_ ? 0 : 1;
  const QRect clipped =
      area.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, width_, height_));
  if (changed_ && !clipped.isEmpty()) changed_(clipped);
}

}  // namespace talvex
