#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "board/geometry.h"
#include "platform/canvas.h"
#include "support/pixels.h"

namespace talvex {
namespace {

using sim::Black;
using sim::CountPixels;
using sim::InkBounds;
using sim::White;

Canvas SmallCanvas() {
  return Canvas(60, 40);
}

TEST(CanvasTest, TheEmbeddedFaceIsTahoma) {
  EXPECT_EQ(EmbeddedFace().Family(), "Tahoma");
}

struct MetricsCase {
  int Points;
  int Em;
  int Height;
  friend void PrintTo(const MetricsCase& c, std::ostream* os) { *os << c.Points << "pt"; }
};

class TextHeightTest : public ::testing::TestWithParam<MetricsCase> {};

// The cell height is the OS/2 Windows ascent plus descent at the em size,
// the same for every text, ink or none.
TEST_P(TextHeightTest, FollowsTheWindowsMetricsOfTheFace) {
  Canvas canvas = SmallCanvas();
  canvas.SetFontSize(GetParam().Points);
  EXPECT_EQ(canvas.FontEmPixels(), GetParam().Em);
  EXPECT_EQ(canvas.TextHeight("0"), GetParam().Height);
  EXPECT_EQ(canvas.TextHeight("g"), GetParam().Height);
  EXPECT_EQ(canvas.TextHeight(""), GetParam().Height);
}

INSTANTIATE_TEST_SUITE_P(BoardSizes, TextHeightTest,
                         ::testing::Values(MetricsCase{72, 96, 116}, MetricsCase{20, 27, 33},
                                           MetricsCase{16, 21, 25}, MetricsCase{12, 16, 19},
                                           MetricsCase{10, 13, 16}));

struct ScaledText {
  int Points;
  qreal Ratio;
  friend void PrintTo(const ScaledText& c, std::ostream* os) {
    *os << c.Points << "pt at " << c.Ratio;
  }
};

class ScaledTextTest : public ::testing::TestWithParam<ScaledText> {};

// Every size the board uses is drawn at every screen scale, also where a
// glyph is taller than the 64 device pixels up to which Qt caches glyphs
// (the digits at 96 device pixels and more, the prompt at 2.5): the ink
// fills the text's box as the face's digits do, and stays inside it.
TEST_P(ScaledTextTest, InksItsBox) {
  const auto [points, ratio] = GetParam();
  Canvas canvas(200, 140, ratio);
  canvas.SetFontSize(points);
  canvas.TextOut(4, 2, "48");
  const QRect box = canvas.DeviceRect(QRect(4, 2, canvas.TextWidth("48"), canvas.TextHeight("48")));
  const QRect ink = InkBounds(canvas.Image(), canvas.Image().rect());
  ASSERT_FALSE(ink.isEmpty()) << "nothing drawn";
  EXPECT_TRUE(box.contains(ink));
  // Tahoma's digits stand about 0.73 em tall and fill most of their advances.
  const qreal em = canvas.FontEmPixels() * ratio;
  EXPECT_GE(ink.height(), 0.65 * em);
  EXPECT_GE(ink.width(), 0.7 * box.width());
}

std::vector<ScaledText> BoardSizesAtScreenScales() {
  std::vector<ScaledText> cases;
  for (const int points : {10, 12, 16, 20, 72}) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 2.5}) cases.push_back({points, ratio});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(BoardSizes, ScaledTextTest,
                         ::testing::ValuesIn(BoardSizesAtScreenScales()));

TEST(CanvasTest, TextWidthIsTheSumOfTheCharactersAdvances) {
  Canvas canvas = SmallCanvas();
  canvas.SetFontSize(20);
  const QString text = "Klicken zum Starten!";
  int sum = 0;
  for (const QChar c : text) sum += canvas.TextWidth(QString(c));
  EXPECT_EQ(canvas.TextWidth(text), sum) << "no kerning";
  EXPECT_EQ(canvas.TextWidth(""), 0);
  EXPECT_GT(canvas.TextWidth("W"), canvas.TextWidth("i"));
}

TEST(CanvasTest, TextOutFillsItsBoxWithTheBrushAndInksInsideIt) {
  Canvas canvas = SmallCanvas();
  canvas.SetFontSize(12);
  canvas.SetBrushColor(0x00FF00);
  canvas.TextOut(5, 7, "Hn");
  const int w = canvas.TextWidth("Hn");
  const int h = canvas.TextHeight("Hn");
  const QImage& image = canvas.Image();
  const QRect box(5, 7, w, h);
  EXPECT_EQ(CountPixels(image, image.rect(), [&](QRgb p) { return p == White; }),
            image.width() * image.height() - w * h)
      << "only the box is painted";
  EXPECT_EQ(CountPixels(image, box, [](QRgb p) { return p == White; }), 0);
  const QRect ink = InkBounds(image, image.rect());  // the green box counts as ink
  EXPECT_EQ(ink, box);
  EXPECT_GT(CountPixels(image, box, [](QRgb p) { return qGreen(p) < 128; }), 10)
      << "dark text drawn over the box";
}

TEST(CanvasTest, AxisLinesStopBeforeTheirEndPoint) {
  Canvas canvas = SmallCanvas();
  canvas.MoveTo(2, 3);
  canvas.LineTo(10, 3);
  canvas.MoveTo(20, 30);
  canvas.LineTo(20, 25);
  const QImage& image = canvas.Image();
  EXPECT_EQ(InkBounds(image, QRect(0, 0, 60, 10)), QRect(2, 3, 8, 1));
  EXPECT_EQ(InkBounds(image, QRect(15, 15, 20, 25)), QRect(20, 26, 1, 5));
  EXPECT_EQ(image.pixel(2, 3), Black);
}

TEST(CanvasTest, FillRectExcludesRightAndBottomAndReportsTheChange) {
  Canvas canvas = SmallCanvas();
  std::vector<QRect> changes;
  canvas.SetChangedHandler([&](const QRect& area) { changes.push_back(area); });
  canvas.SetBrushColor(clBlack);
  canvas.FillRect({3, 4, 8, 6});
  EXPECT_EQ(InkBounds(canvas.Image(), canvas.Image().rect()), QRect(3, 4, 5, 2));
  canvas.FillRect({50, 30, 90, 90});
  EXPECT_EQ(changes, (std::vector<QRect>{QRect(3, 4, 5, 2), QRect(50, 30, 10, 10)}))
      << "clipped to the canvas";
}

// The view repaints only what a step reports, so every pixel a step changes
// must lie inside the area it reports: ink that overhangs a text's box too.
TEST(CanvasTest, ReportedAreasCoverEveryChangedPixel) {
  Canvas canvas = SmallCanvas();
  QRect reported;
  canvas.SetChangedHandler([&](const QRect& area) { reported |= area; });
  const auto check = [&](const std::function<void()>& step, const char* what) {
    reported = QRect();
    const QImage before = canvas.Image();
    step();
    const QImage& after = canvas.Image();
    for (int y = 0; y < after.height(); ++y) {
      for (int x = 0; x < after.width(); ++x) {
        if (after.pixel(x, y) != before.pixel(x, y)) {
          ASSERT_TRUE(reported.contains(x, y)) << what << " changed " << x << "," << y;
        }
      }
    }
  };
  canvas.SetFontSize(20);
  check([&] { canvas.TextOut(2, 3, "AVfj"); }, "text");
  canvas.SetFontSize(72);
  check([&] { canvas.TextOut(-20, -10, "7"); }, "text over the edge");
  check(
      [&] {
        canvas.MoveTo(0, 0);
        canvas.LineTo(30, 17);
      },
      "diagonal line");
  check(
      [&] {
        canvas.MoveTo(40, 39);
        canvas.LineTo(40, 2);
      },
      "vertical line");
}

TEST(CanvasTest, HighDensityBitmapKeepsLogicalGeometry) {
  Canvas canvas(60, 40, 2.0);
  EXPECT_EQ(canvas.Image().size(), QSize(120, 80));
  canvas.SetBrushColor(clBlack);
  canvas.FillRect({3, 4, 8, 6});
  EXPECT_EQ(InkBounds(canvas.Image(), canvas.Image().rect()), QRect(6, 8, 10, 4));
}

// Pictures as a game leaves them, drawn step by step: each is drawn at one
// ratio and redrawn at another, and must then equal the same steps drawn at
// the second ratio from the start.
struct Picture {
  const char* Name;
  std::function<void(Canvas&)> Draw;
};

const std::vector<Picture>& Pictures() {
  static const std::vector<Picture> pictures{
      {"StartScreen", [](Canvas& c) { DrawStartScreen(c); }},
      {"DigitStanding",
       [](Canvas& c) {
         DrawStartScreen(c);
         DrawPlayBoard(c);
         c.SetFontSize(72);
         DrawDigit(c, {.Col = 2, .Row = 1, .Digit = 7});
       }},
      {"DigitsDrawnAndCleared",
       [](Canvas& c) {
         DrawPlayBoard(c);
         c.SetFontSize(72);
         for (int trial = 0; trial < 40; ++trial) {
           const TStimulus stimulus{.Col = trial % 3, .Row = trial / 3 % 3, .Digit = trial % 9 + 1};
           DrawDigit(c, stimulus);
           if (trial != 39) ClearCell(c, stimulus);
         }
       }},
      // A fill that covers part of a text only: the text must stay where
      // the fill left it.
      {"TextPartlyCovered",
       [](Canvas& c) {
         c.SetFontSize(72);
         c.TextOut(100, 100, "8");
         c.SetBrushColor(clBlack);
         c.FillRect({.Left = 100, .Top = 100, .Right = 130, .Bottom = 150});
         c.SetBrushColor(clWhite);
         c.MoveTo(0, 0);
         c.LineTo(300, 200);
       }},
      {"ResultScreen",
       [](Canvas& c) {
         DrawPlayBoard(c);
         c.SetFontSize(72);
         DrawDigit(c, {.Col = 0, .Row = 0, .Digit = 3});
         DrawResultScreen(c, 12);
       }},
  };
  return pictures;
}

struct RatioChange {
  qreal From;
  qreal To;
  friend void PrintTo(const RatioChange& c, std::ostream* os) { *os << c.From << " to " << c.To; }
};

class RatioChangeTest : public ::testing::TestWithParam<RatioChange> {};

TEST_P(RatioChangeTest, RedrawsThePictureAsIfDrawnAtTheNewRatio) {
  const auto [from, to] = GetParam();
  for (const Picture& picture : Pictures()) {
    Canvas canvas(BoardWidth, BoardHeight, from, GridHairlines());
    picture.Draw(canvas);
    QRect reported;
    canvas.SetChangedHandler([&](const QRect& area) { reported |= area; });
    canvas.SetDevicePixelRatio(to);

    Canvas fresh(BoardWidth, BoardHeight, to, GridHairlines());
    picture.Draw(fresh);
    EXPECT_EQ(canvas.DevicePixelRatio(), to);
    EXPECT_EQ(canvas.Image(), fresh.Image()) << picture.Name << " from " << from << " to " << to;
    EXPECT_EQ(reported, QRect(0, 0, BoardWidth, BoardHeight)) << picture.Name;
  }
}

// A game goes on drawing after the change with the font, brush and pen that
// its steps left before it.
TEST_P(RatioChangeTest, KeepsTheFontBrushAndPen) {
  const auto [from, to] = GetParam();
  const auto before = [](Canvas& c) {
    c.SetFontSize(20);
    c.SetFontColor(clWhite);
    c.SetBrushColor(clBlack);
    c.MoveTo(10, 400);
  };
  const auto after = [](Canvas& c) {
    c.TextOut(30, 30, "Zahl");
    c.LineTo(400, 400);
    c.FillRect({.Left = 200, .Top = 200, .Right = 220, .Bottom = 210});
  };
  Canvas canvas(BoardWidth, BoardHeight, from, GridHairlines());
  before(canvas);
  canvas.SetDevicePixelRatio(to);
  after(canvas);
  Canvas fresh(BoardWidth, BoardHeight, to, GridHairlines());
  before(fresh);
  after(fresh);
  EXPECT_EQ(canvas.Image(), fresh.Image());
  EXPECT_EQ(canvas.FontSize(), 20);
}

INSTANTIATE_TEST_SUITE_P(Ratios, RatioChangeTest,
                         ::testing::Values(RatioChange{1.0, 2.0}, RatioChange{2.0, 1.5},
                                           RatioChange{1.5, 1.0}, RatioChange{2.0, 1.0},
                                           RatioChange{1.25, 2.0}),
                         [](const auto& info) {
                           const auto name = [](qreal r) { return std::to_string(int(r * 100)); };
                           return "From" + name(info.param.From) + "To" + name(info.param.To);
                         });

}  // namespace
}  // namespace talvex
