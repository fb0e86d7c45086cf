/*
 * Paints logical-pixel fills, lines and text into a bitmap and remembers the steps, so that the
 * picture can be replayed at another device pixel ratio. FillRect, LineTo and TextOut pack the
 * state they depend on into a step for DrawAndKeep, which has Draw paint it, updates the kept list
 * and reports the touched area. Two tables built by MakeBitmap turn logical edges into device
 * pixels, so tables and bitmap have to be made anew together when the ratio changes.
 */
#include "platform/canvas.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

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

// A font's em height in pixels at 96 pixels per inch.
int EmPixels(int points) {
  // A point is 1/72 inch, so at 96 pixels per inch 8 points are 10.67 pixels, rounded to 11.
  return Rounded(points * static_cast<qreal>(LogicalPixelsPerInch) / 72);
}

// The device position of every logical edge from 0 to size. A hairline at p
// spans round(p * ratio) and the round(ratio) device pixels after it; between
// hairlines the edges are spread evenly, so that a ratio of 1 maps every
// edge onto itself.
std::vector<int> DeviceEdges(int size, qreal ratio, std::vector<int> hairlines) {
  const int lineWidth = std::max(1, Rounded(ratio));
  // Anchors pair a logical edge with its device position. For size 10, ratio 1.5 and a hairline at
  // 3 they are (0,0), (3,5), (4,7) and (10,15), so the line is two device pixels wide and edges 1
  // and 2 fall at 2 and 3.
  std::vector<std::pair<int, int>> anchors{{0, 0}};
  std::ranges::sort(hairlines);
  for (const int p : hairlines) {
    // Skips duplicates, lines on or beyond either border and a line right after an anchored one.
    // Anchors therefore keep rising, and for a positive size the division below never meets a zero
    // span.
    if (p <= anchors.back().first || p + 1 >= size) continue;
    const int start = std::max(Rounded(p * ratio), anchors.back().second);
    anchors.emplace_back(p, start);
    anchors.emplace_back(p + 1, start + lineWidth);
  }
  // Rounding up keeps the last fraction of a pixel, as 10 at 1.25 becomes 13; the other bound
  // leaves at least one device pixel for each logical pixel after the last hairline.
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
    // With the default odd-even rule, overlapping contours would cut holes into the glyphs.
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

Canvas::Canvas(int width, int height, qreal devicePixelRatio, Hairlines hairlines)
    : width_(width), height_(height), ratio_(devicePixelRatio), hairlines_(std::move(hairlines)) {
  MakeBitmap();
}

void Canvas::MakeBitmap() {
  deviceX_ = DeviceEdges(width_, ratio_, hairlines_.Columns);
  deviceY_ = DeviceEdges(height_, ratio_, hairlines_.Rows);
  image_ = QImage(deviceX_.back(), deviceY_.back(), QImage::Format_RGB32);
  image_.fill(ToQColor(clWhite));
}

void Canvas::SetDevicePixelRatio(qreal ratio) {
  if (ratio == ratio_) return;
  ratio_ = ratio;
  MakeBitmap();
  // Replaying with Draw rather than DrawAndKeep leaves kept_ untouched while it is iterated, and
  // the handler hears of one change instead of one per step.
  for (const DrawnStep& kept : kept_) Draw(kept.What);
  Changed(QRect(0, 0, width_, height_));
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
  // QRect's corners are inclusive, hence the -1 on the exclusive far edges. Adjoining logical
  // rectangles share an edge value, so they meet without gap or overlap.
  return {QPoint(DeviceX(logical.left()), DeviceY(logical.top())),
          QPoint(DeviceX(logical.left() + logical.width()) - 1,
                 DeviceY(logical.top() + logical.height()) - 1)};
}

int Canvas::FontEmPixels() const {
  return EmPixels(fontSize_);
}

void Canvas::FillWith(const QRect& rect, TColor color) {
  const QRect device = DeviceRect(rect);
  if (device.isEmpty()) return;
  QPainter painter(&image_);
  painter.fillRect(device, ToQColor(color));
}

void Canvas::FillRect(const TRect& rect) {
  DrawAndKeep(FillStep{.Rect = ToQRect(rect), .Color = brushColor_});
}

void Canvas::MoveTo(int x, int y) {
  penX_ = x;
  penY_ = y;
}

void Canvas::LineTo(int x, int y) {
  DrawAndKeep(LineStep{.From = QPoint(penX_, penY_), .To = QPoint(x, y)});
  MoveTo(x, y);
}

void Canvas::TextOut(int x, int y, const QString& text) {
  DrawAndKeep(TextStep{.At = QPoint(x, y),
                       .Text = text,
                       .FontSize = fontSize_,
                       .FontColor = fontColor_,
                       .BrushColor = brushColor_});
}

void Canvas::DrawAndKeep(const Step& step) {
  const QRect whole(0, 0, width_, height_);
  const QRect touched = Draw(step).intersected(whole);
  if (const auto* fill = std::get_if<FillStep>(&step)) {
    // At a fractional ratio a step may have coloured device pixels shared with its neighbours, so
    // a fill must cover that rim too before the step is forgotten: one touching columns 10 to 19
    // needs a fill from 9 to 20.
    const int margin = SharedPixelMargin();
    std::erase_if(kept_, [&](const DrawnStep& kept) {
      return fill->Rect.contains(
          kept.Touched.adjusted(-margin, -margin, margin, margin).intersected(whole));
    });
  }
  // Added after the pruning, or a fill at a whole ratio would drop itself.
  if (!touched.isEmpty()) kept_.push_back({.What = step, .Touched = touched});
  Changed(touched);
}

QRect Canvas::Draw(const Step& step) {
  if (const auto* fill = std::get_if<FillStep>(&step)) {
    FillWith(fill->Rect, fill->Color);
    return fill->Rect;
  }
  if (const auto* line = std::get_if<LineStep>(&step)) return DrawLine(*line);
  return DrawText(std::get<TextStep>(step));
}

QRect Canvas::DrawLine(const LineStep& line) {
  const int x0 = line.From.x();
  const int y0 = line.From.y();
  const int x = line.To.x();
  const int y = line.To.y();
  if (y == y0 && x != x0) {
    // The start is drawn and the end is not, in either direction: 2 to 5 fills 2, 3 and 4, while 5
    // to 2 fills 5, 4 and 3.
    FillWith(
        ToQRect(
            {.Left = std::min(x0, x + 1), .Top = y, .Right = std::max(x0 + 1, x), .Bottom = y + 1}),
        clBlack);
  } else if (x == x0 && y != y0) {
    FillWith(
        ToQRect(
            {.Left = x, .Top = std::min(y0, y + 1), .Right = x + 1, .Bottom = std::max(y0 + 1, y)}),
        clBlack);
  } else if (x != x0) {
    QPainter painter(&image_);
    painter.scale(ratio_, ratio_);
    painter.setPen(QPen(ToQColor(clBlack), 1));
    painter.drawLine(x0, y0, x, y);
  }
  // Includes the end point although horizontal and vertical lines leave it out; a zero-length line
  // paints nothing and still reports its one pixel.
  return {QPoint(std::min(x0, x), std::min(y0, y)), QPoint(std::max(x0, x), std::max(y0, y))};
}

QRect Canvas::DrawText(const TextStep& text) {
  const FontFace& face = EmbeddedFace();
  const int em = EmPixels(text.FontSize);
  const FontFace::Layout layout = face.LayOut(text.Text, em);
  const int ascent = face.Ascent(em);
  const QRect box(text.At.x(), text.At.y(), layout.Width, ascent + face.Descent(em));
  FillWith(box, text.BrushColor);

  QPainter painter(&image_);
  // The text's origin sits on a device pixel, as its box's corner does.
  painter.translate(DeviceX(text.At.x()), DeviceY(text.At.y()));
  // Scaling follows the translation, since the origin is already in device pixels and must not be
  // multiplied by the ratio.
  painter.scale(ratio_, ratio_);
  painter.setPen(ToQColor(text.FontColor));
  const QRectF inked = DrawGlyphs(painter, face.AtSize(em), layout, ascent, em * ratio_);
  // Ink may overhang the text's box by a pixel or two.
  const QRect ink = inked.translated(text.At.x(), text.At.y()).toAlignedRect();
  return box.united(ink);
}

int Canvas::TextWidth(const QString& text) const {
  return EmbeddedFace().LayOut(text, FontEmPixels()).Width;
}

int Canvas::TextHeight(const QString& /*text*/) const {
  // The height is the font's alone, equal to that of TextOut's box, even for an empty string.
  const int em = FontEmPixels();
  return EmbeddedFace().Ascent(em) + EmbeddedFace().Descent(em);
}

int Canvas::SharedPixelMargin() const {
  return std::floor(ratio_) == ratio_ ? 0 : 1;
}

void Canvas::Changed(const QRect& area) const {
  const int margin = SharedPixelMargin();
  const QRect clipped =
      area.adjusted(-margin, -margin, margin, margin).intersected(QRect(0, 0, width_, height_));
  if (changed_ && !clipped.isEmpty()) changed_(clipped);
}

}  // namespace talvex
