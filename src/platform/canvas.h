#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

#include "platform/font_face.h"
#include "platform/logical_pixels.h"

namespace talvex {

// Colours as 0xRRGGBB; the board uses only these two.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// A rectangle whose right and bottom edges are exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

inline QRect ToQRect(const TRect& rect) {
  return {rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top};
}

// The logical columns and rows that hold one-pixel lines. On a bitmap with a
// fractional device pixel ratio each of them gets the same width,
// round(ratio) device pixels, and the pixels between them share the rest,
// so that lines look alike and no fill between them touches one.
struct Hairlines {
  std::vector<int> Columns;
  std::vector<int> Rows;
};

// A drawing surface over a bitmap that keeps its font, brush and pen from one
// drawing step to the next, as a desktop canvas does. Coordinates are logical
// pixels; at a device pixel ratio of 1 they are the bitmap's own pixels. All
// text is drawn in the embedded Tahoma, the board's only face, so a font has
// a size and a colour but no name to choose.
class Canvas {
 public:
  Canvas(int width, int height, qreal devicePixelRatio = 1.0, Hairlines hairlines = {});

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The bitmap in device pixels.
  const QImage& Image() const { return image_; }
  qreal DevicePixelRatio() const { return ratio_; }
  // The device pixels that a logical rectangle covers.
  QRect DeviceRect(const QRect& logical) const;
  TRect ClipRect() const { return {.Left = 0, .Top = 0, .Right = width_, .Bottom = height_}; }

  // Draws the picture anew on a bitmap of another device pixel ratio, from
  // the steps that made it, so that text and lines come out sharp at that
  // ratio. The steps that a fill covered are gone: the picture is the one
  // drawn at that ratio from the start where every fill covered whole steps
  // at both ratios, as the board's fills of cells and screens do. The font,
  // brush and pen stay as they are; the whole canvas is reported changed.
  void SetDevicePixelRatio(qreal ratio);

  void SetFontSize(int points) { fontSize_ = points; }
  void SetFontColor(TColor color) { fontColor_ = color; }
  void SetBrushColor(TColor color) { brushColor_ = color; }
  int FontSize() const { return fontSize_; }
  TColor FontColor() const { return fontColor_; }
  TColor BrushColor() const { return brushColor_; }

  // The em height of the current font: its size in points at 96 pixels per inch.
  int FontEmPixels() const;

  void FillRect(const TRect& rect);
  // Lines use the default pen (black, 1 pixel, solid); the end point is not
  // drawn. Horizontal and vertical lines are pixel-exact.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Fills the text's w x h box with the brush, then draws the characters in
  // the font colour; (x, y) is the top-left corner of the font's cell.
  void TextOut(int x, int y, const QString& text);
  int TextWidth(const QString& text) const;
  int TextHeight(const QString& text) const;

  // Called after every change with the area it touched, clipped to the
  // canvas, so the view repaints only that.
  void SetChangedHandler(std::function<void(const QRect&)> handler) {
    changed_ = std::move(handler);
  }

 private:
  // The steps that made the picture, each with everything it drew with.
  struct FillStep {
    QRect Rect;
    TColor Color;
  };
  struct LineStep {
    QPoint From;
    QPoint To;
  };
  struct TextStep {
    QPoint At;
    QString Text;
    int FontSize;
    TColor FontColor;
    TColor BrushColor;
  };
  using Step = std::variant<FillStep, LineStep, TextStep>;
  struct DrawnStep {
    Step What;
    // The logical area it touched.
    QRect Touched;
  };

  QRect Draw(const Step& step);
  QRect DrawLine(const LineStep& line);
  QRect DrawText(const TextStep& text);
  // Draws a step and keeps it, dropping the kept steps that a fill covers.
  void DrawAndKeep(const Step& step);
  // The logical pixels around an area that share its device pixels: at a
  // fractional ratio a device pixel can stand over two logical ones.
  int SharedPixelMargin() const;
  void MakeBitmap();

  int DeviceEdge(const std::vector<int>& edges, int logical) const;
  int DeviceX(int x) const { return DeviceEdge(deviceX_, x); }
  int DeviceY(int y) const { return DeviceEdge(deviceY_, y); }
  void FillWith(const QRect& rect, TColor color);
  void Changed(const QRect& area) const;

  int width_;
  int height_;
  qreal ratio_;
  Hairlines hairlines_;
  // Where each logical edge from 0 to the width (the height) lies in device pixels.
  std::vector<int> deviceX_;
  std::vector<int> deviceY_;
  QImage image_;
  int fontSize_ = 8;
  TColor fontColor_ = clBlack;
  TColor brushColor_ = clWhite;
  int penX_ = 0;
  int penY_ = 0;
  std::function<void(const QRect&)> changed_;
  // What the bitmap shows, as the steps that drew it; a fill drops the
  // steps it covers, so a board drawn for hours keeps a handful.
  std::vector<DrawnStep> kept_;
};

}  // namespace talvex
