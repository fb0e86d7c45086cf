/*
 * Draws the board's screens and checks the resulting pixels. Where a shape is fixed, as with grid
 * lines and cells, pixels are compared exactly; where glyph outlines matter, the tests look at the
 * bounds of the ink in a region. Text positions are also checked a second way: IndependentMetrics
 * measures the font apart from the canvas, the layout formulas turn that into a position, and the
 * text drawn alone there must match the screen. The parameterised test repeats the grid and footer
 * checks at several device pixel ratios.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRawFont>
#include <QtEndian>
#include <cmath>

#include "board/board.h"
#include "board/geometry.h"
#include "board/texts.h"
#include "support/pixels.h"

namespace talvex {
namespace {

using sim::Black;
using sim::CountPixels;
using sim::InkBounds;
using sim::Rendered;
using sim::White;

// Three cells of 150 pixels with one-pixel lines between them: cells start at 0, 151 and 302, so
// the lines fall on 150 and 301. The bound on y ends the vertical lines above the footer.
bool IsGridLine(int x, int y) {
  return y < GridSize && (x == 150 || x == 301 || y == 150 || y == 301);
}

TEST(BoardTest, PlayBoardIsFourLinesOverWhiteWithHintsInTheFooter) {
  const QImage image = Rendered([](Canvas& c) { DrawPlayBoard(c); });
  for (int y = 0; y < GridSize; ++y) {
    for (int x = 0; x < BoardWidth; ++x) {
      // ASSERT ends the test at the first wrong pixel; EXPECT would report every pixel of a
      // misplaced line.
      ASSERT_EQ(image.pixel(x, y), IsGridLine(x, y) ? Black : White) << x << "," << y;
    }
  }
  const QRect footer(0, GridSize, BoardWidth, FooterHeight);
  // GridSize is the footer's first row; one row higher, these two columns are black.
  EXPECT_EQ(image.pixel(150, GridSize), White) << "no grid line reaches the footer";
  EXPECT_EQ(image.pixel(301, GridSize), White);
  const QRect leftHint = InkBounds(image, QRect(0, GridSize, 200, FooterHeight));
  const QRect rightHint = InkBounds(image, QRect(252, GridSize, 200, FooterHeight));
  // The limits leave a few pixels because a glyph's ink need not fill its advance width. With a
  // board 452 wide, the right hint's last ink column must be 448 or more, so at most 3 blank
  // columns follow it.
  EXPECT_LE(leftHint.left(), 2);
  EXPECT_GE(rightHint.right(), BoardWidth - 4);
  EXPECT_FALSE(InkBounds(image, footer).isEmpty());
}

TEST(BoardTest, ClearCellBlanksTheCellAndLeavesTheGrid) {
  const QImage image = Rendered([](Canvas& c) {
    DrawPlayBoard(c);
    c.SetFontSize(DigitFontSize);
    c.SetBrushColor(0x808080);  // a grey cell box shows whether the clear covers it
    DrawDigit(c, {2, 2, 8});
    // ClearCell fills with the brush in force, so white has to be set after the digit's grey box
    // is drawn and before the clear.
    c.SetBrushColor(clWhite);
    ClearCell(c, {2, 2, 8});
  });
  EXPECT_EQ(CountPixels(image, QRect(302, 302, 150, 150), [](QRgb p) { return p != White; }), 0);
  // Column 301 and row 301 touch the cell's left and top edges, so a clear that began one pixel
  // early would break them.
  for (int i = 0; i < GridSize; ++i) {
    ASSERT_EQ(image.pixel(301, i), Black);
    ASSERT_EQ(image.pixel(i, 301), Black);
  }
}

TEST(BoardTest, ClearCellCoversExactlyTheCellRectangle) {
  // A TRect's Right and Bottom lie one past the last pixel, while the QRect below takes a width
  // and height: 452 - 302 = 150.
  EXPECT_EQ(CellRect(2, 2), (TRect{302, 302, 452, 452}));
  const QImage image = Rendered([](Canvas& c) {
    c.SetBrushColor(clBlack);
    ClearCell(c, {2, 2, 0});
  });
  // Equal bounds rule out both a fill that spills over and one that stops short of an edge.
  EXPECT_EQ(InkBounds(image, image.rect()), QRect(302, 302, 150, 150));
}

// Every digit, in every cell, has its ink inside that cell, roughly centred.
TEST(BoardTest, DigitsSitCentredInsideTheirCell) {
  for (int digit = 0; digit <= 9; ++digit) {
    // The pairs are column and row: the top middle cell, two opposite corners and the left cell of
    // the middle row. The first is spelled out as std::pair because the list's element type is
    // deduced from it.
    for (const auto& [col, row] : {std::pair{1, 0}, {0, 0}, {2, 2}, {0, 1}}) {
      const QImage image = Rendered([&](Canvas& c) {
        c.SetFontSize(DigitFontSize);
        DrawDigit(c, {col, row, digit});
      });
      const TRect cell = CellRect(col, row);
      const QRect ink = InkBounds(image, image.rect());
      ASSERT_FALSE(ink.isEmpty());
      EXPECT_TRUE(QRect(cell.Left, cell.Top, CellSize, CellSize).contains(ink))
          << "digit " << digit << " in cell " << col << "," << row;
      const int leftGap = ink.left() - cell.Left;
      // Right is exclusive but QRect::right() is the last column inside, so 1 is taken off: with
      // Right at 150 and ink ending at 100, columns 101 to 149 are blank, a gap of 49.
      const int rightGap = cell.Right - 1 - ink.right();
      // The layout centres the advance width, not the ink, so the gaps may differ. A difference of
      // 12 means ink 6 pixels off centre.
      EXPECT_LE(std::abs(leftGap - rightGap), 12) << "digit " << digit;
      EXPECT_GT(leftGap, 20);
      EXPECT_GT(ink.top() - cell.Top, 10);
    }
  }
}

// Centred texts follow x = (Width - w) / 2 with truncation; their ink lies
// inside the measured box and is spread evenly about the board's centre.
TEST(BoardTest, PromptAndResultLineAreCentred) {
  const QImage start = Rendered([](Canvas& c) { DrawStartScreen(c); });
  const QImage result = Rendered([](Canvas& c) { DrawResultScreen(c, 17); });
  Canvas measure(BoardWidth, BoardHeight);
  struct Line {
    const QImage& Image;
    QString Text;
    int Size;
    int Y;
  };
  // The size must be set before TextHeight is called in the next statement, since the height
  // depends on it.
  measure.SetFontSize(PromptFontSize);
  const int promptY = (GridSize - measure.TextHeight(StartPrompt())) / 2;
  for (const Line& line : {Line{start, StartPrompt(), PromptFontSize, promptY},
                           Line{result, StartPrompt(), PromptFontSize, promptY},
                           Line{start, ArrowKeyHint(), ArrowHintFontSize, 0},
                           Line{result, ResultLine(17), ResultFontSize, 0}}) {
    measure.SetFontSize(line.Size);
    const int w = measure.TextWidth(line.Text);
    const int h = measure.TextHeight(line.Text);
    const QRect box((BoardWidth - w) / 2, line.Y, w, h);
    // The search area is 20 pixels wider than the box on both sides, so that ink outside the
    // measured width is found and fails the containment check instead of being cut off unseen.
    const QRect ink = InkBounds(line.Image, box.adjusted(-20, 0, 20, 0));
    EXPECT_TRUE(box.contains(ink)) << line.Text.toStdString();
    // Compares the blank margins on the two sides. Truncation alone can make them differ by 1: a
    // width of 101 on a board of 452 starts at 175 and leaves 176 on the right.
    EXPECT_LE(std::abs((ink.left() - 0) - (BoardWidth - 1 - ink.right())), 6)
        << line.Text.toStdString();
  }
}

// The embedded face measured straight from its file, apart from the canvas:
// em = points at 96 pixels per inch; the height is the OS/2 table's Windows
// ascent plus descent, each scaled and rounded; the width is the sum of the
// design advances, each rounded.
class IndependentMetrics {
 public:
  IndependentMetrics() {
    // An ASSERT macro returns from its function in a way a constructor does not allow, so a failed
    // open is recorded with EXPECT.
    QFile file(":/fonts/tahoma.ttf");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    data_ = file.readAll();
  }

  // A point is 1/72 inch, so 12 points give 16 pixels, 10 give 13 (from 13.33) and 20 give 27
  // (from 26.67).
  static int Em(int points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

  int Width(const QString& text, int points) const {
    const QRawFont font(data_, Em(points));
    int width = 0;
    for (const QPointF& advance : font.advancesForGlyphIndexes(font.glyphIndexesForString(text),
                                                               QRawFont::UseDesignMetrics)) {
      // Rounding comes before adding, as in FontFace::LayOut: two advances of 7.4 make 14, where
      // their rounded sum would be 15.
      width += static_cast<int>(std::lround(advance.x()));
    }
    return width;
  }

  int Height(int points) const {
    const QRawFont font(data_, Em(points));
    const QByteArray os2 = font.fontTable("OS/2");
    // The pointer reads straight from os2, which therefore has to stay alive until both values are
    // taken.
    const auto* bytes = reinterpret_cast<const uchar*>(os2.constData());
    const auto scaled = [&](int units) {
      return static_cast<int>(
          std::lround(units * static_cast<double>(Em(points)) / font.unitsPerEm()));
    };
    // The table is big-endian. Ascent and descent are rounded apart, as FontFace does: 15.4 and
    // 3.4 give 15 + 3 = 18, not 19.
    return scaled(qFromBigEndian<quint16>(bytes + 74)) +
           scaled(qFromBigEndian<quint16>(bytes + 76));
  }

 private:
  QByteArray data_;
};

// Every text of every screen stands where the layout puts it, to the pixel:
// the screen's pixels in the text's box equal those of the same text drawn
// alone at the position the layout's formula gives.
TEST(BoardTest, EveryTextStandsExactlyWhereTheLayoutPutsIt) {
  const IndependentMetrics metrics;
  const QImage start = Rendered([](Canvas& c) { DrawStartScreen(c); });
  const QImage play = Rendered([](Canvas& c) { DrawPlayBoard(c); });
  const QImage result = Rendered([](Canvas& c) { DrawResultScreen(c, 17); });
  const QImage digit = Rendered([](Canvas& c) {
    c.SetFontSize(72);
    DrawDigit(c, {1, 2, 4});
  });
  // EndsAtGrid and EndsAtBoard lead to the same x, because the grid is as wide as the board; the
  // names record which edge a text belongs to.
  enum Anchor { CentredAcross, Left, EndsAtGrid, EndsAtBoard, InCell };
  struct Placed {
    const char* Where;
    const QImage& Screen;
    QString Text;
    int Points;
    Anchor Horizontal;
    int Y;  // -1: centred in the grid area, -2: centred in cell row 2
  };
  // Sizes and positions in this test are written as plain numbers, not taken from the board's
  // constants, so a changed constant fails here instead of shifting both sides of the comparison.
  const int footer = 472 - 20;
  const Placed texts[] = {
      {"start prompt", start, StartPrompt(), 20, CentredAcross, -1},
      {"arrow-key hint", start, ArrowKeyHint(), 10, CentredAcross, 0},
      {"credit line", start, CreditLine(), 12, Left, footer},
      {"web address", start, WebAddress(), 12, EndsAtGrid, footer},
      {"result line", result, ResultLine(17), 16, CentredAcross, 0},
      {"result prompt", result, StartPrompt(), 20, CentredAcross, -1},
      {"result credit line", result, CreditLine(), 12, Left, footer},
      {"result web address", result, WebAddress(), 12, EndsAtGrid, footer},
      {"position hint", play, PositionKeyHint(), 12, Left, footer},
      {"number hint", play, NumberKeyHint(), 12, EndsAtBoard, footer},
      {"digit in cell (1, 2)", digit, "4", 72, InCell, -2},
  };
  for (const Placed& t : texts) {
    const int w = metrics.Width(t.Text, t.Points);
    const int h = metrics.Height(t.Points);
    int x = 0;
    switch (t.Horizontal) {
      case CentredAcross:
        x = (452 - w) / 2;
        break;
      case Left:
        x = 0;
        break;
      case EndsAtGrid:
      case EndsAtBoard:
        x = 452 - w;
        break;
      case InCell:
        // Centred in a cell of 150, then moved on by one cell and one line, 151 pixels, for column
        // 1: a width of 50 starts at 50 + 151 = 201. Row 2 adds 302 in the same way below.
        x = (150 - w) / 2 + 151 * 1;
        break;
    }
    const int y = t.Y == -1 ? (452 - h) / 2 : t.Y == -2 ? (150 - h) / 2 + 151 * 2 : t.Y;
    const QImage alone = Rendered([&](Canvas& c) {
      c.SetFontSize(t.Points);
      c.TextOut(x, y, t.Text);
    });
    const QRect box(x, y, w, h);
    // The whole box is compared, background included, so a shift of one pixel fails, and so does a
    // stray line or another text reaching into the box.
    EXPECT_EQ(t.Screen.copy(box), alone.copy(box)) << t.Where << " at " << x << "," << y;
    // Two blank boxes would be equal too, so the text must be shown to have drawn something.
    EXPECT_FALSE(InkBounds(alone, box).isEmpty()) << t.Where << " draws nothing";
  }
}

// The black runs along one row (or column) of the image, as [start, end).
std::vector<std::pair<int, int>> BlackRuns(const QImage& image, int fixed, int from, int to,
                                           bool alongRow) {
  std::vector<std::pair<int, int>> runs;
  for (int i = from; i < to; ++i) {
    const bool black = (alongRow ? image.pixel(i, fixed) : image.pixel(fixed, i)) == Black;
    if (!black) continue;
    // The last run ends exactly at i, so this pixel extends it; otherwise a gap came between and a
    // new run starts. Black pixels at 3, 4 and 7 give [3, 5) and [7, 8).
    if (!runs.empty() && runs.back().second == i) {
      ++runs.back().second;
    } else {
      runs.emplace_back(i, i + 1);
    }
  }
  return runs;
}

// The parameter is the ratio of device pixels to board pixels.
class FractionalScaleTest : public ::testing::TestWithParam<double> {};

// At the scales laptops run at, the grid's four lines are alike, the cells
// even, a cleared cell clean and the footer's texts where they belong.
TEST_P(FractionalScaleTest, TheGridStaysEvenAndTheFooterInPlace) {
  const double ratio = GetParam();
  Canvas board(BoardWidth, BoardHeight, ratio, GridHairlines());
  DrawPlayBoard(board);
  const QImage play = board.Image();
  // The ratio rounded, with halves going up: 1 device pixel at 1.25, 2 at 1.5 to 2.0, and 3 at 2.5
  // and 3.0.
  const int lineWidth = std::max(1, static_cast<int>(std::lround(ratio)));
  const int gridEnd = board.DeviceRect(QRect(0, GridSize, 1, 1)).top();
  const int across = static_cast<int>(75 * ratio);  // inside the first row and column of cells

  for (const bool alongRow : {true, false}) {
    // A scan along a row crosses the vertical lines over the full width. A scan down a column
    // crosses the horizontal ones and stops where the footer begins, so that its text is not taken
    // for a line.
    const int extent = alongRow ? play.width() : gridEnd;
    const auto lines = BlackRuns(play, across, 0, extent, alongRow);
    // This has to be an ASSERT, because both runs are indexed below.
    ASSERT_EQ(lines.size(), 2u) << (alongRow ? "vertical" : "horizontal") << " lines at " << ratio;
    for (const auto& [start, end] : lines) EXPECT_EQ(end - start, lineWidth) << "at " << ratio;
    // The cells are the stretches before, between and after the two lines. They cannot always be
    // equal: a width of 678 at 1.5, less two lines of 2, leaves 674, which splits into 225, 225
    // and 224.
    const int cells[] = {lines[0].first, lines[1].first - lines[0].second,
                         extent - lines[1].second};
    EXPECT_LE(*std::max_element(std::begin(cells), std::end(cells)) -
                  *std::min_element(std::begin(cells), std::end(cells)),
              1)
        << cells[0] << ", " << cells[1] << ", " << cells[2] << " device pixels at " << ratio;
  }
  EXPECT_TRUE(BlackRuns(play, gridEnd, 0, play.width(), true).empty() ||
              InkBounds(play, QRect(0, gridEnd, play.width(), 1)).width() < play.width() / 2)
      << "no grid line reaches the footer";

  board.SetFontSize(DigitFontSize);
  // The index counts along the rows: 5 is column 2, row 1. All nine cells are drawn and cleared on
  // the same canvas before the comparison, so damage to a line or a neighbouring cell stays
  // visible unless a later clear covers it.
  for (int cell = 0; cell < 9; ++cell) {
    board.SetBrushColor(0x808080);  // a grey box shows whether the clear covers it
    DrawDigit(board, {cell % 3, cell / 3, 8});
    board.SetBrushColor(clWhite);
    ClearCell(board, {cell % 3, cell / 3, 8});
  }
  EXPECT_EQ(board.Image(), play) << "a cleared cell leaves no trace, and the lines stay, at "
                                 << ratio;

  // Each footer text's ink keeps its distance from the board's edges, scaled.
  const QImage unscaled = Rendered([](Canvas& c) { DrawPlayBoard(c); });
  const QRect leftOne = InkBounds(unscaled, QRect(0, GridSize, 200, FooterHeight));
  const QRect rightOne = InkBounds(unscaled, QRect(252, GridSize, 200, FooterHeight));
  const QRect footer(0, gridEnd, play.width(), play.height() - gridEnd);
  const QRect left = InkBounds(play, footer.adjusted(0, 0, -play.width() / 2, 0));
  const QRect right = InkBounds(play, footer.adjusted(play.width() / 2, 0, 0, 0));
  // Scaled margins are seldom whole, and glyphs are not exact enlargements of their smaller
  // selves. A margin of 1 at ratio 2.5 should be 2.5, and 1 to 4 are accepted.
  const auto near = [&](double scaled, int got) { return std::abs(scaled - got) <= 2; };
  EXPECT_TRUE(near(leftOne.left() * ratio, left.left())) << left.left() << " at " << ratio;
  // Right margins are counted from the last column, so ink ending at 449 of 452 has a margin of 2,
  // which should become about 3 at ratio 1.5.
  EXPECT_TRUE(near((BoardWidth - 1 - rightOne.right()) * ratio, play.width() - 1 - right.right()))
      << right.right() << " at " << ratio;
  EXPECT_TRUE(near((leftOne.top() - GridSize) * ratio, left.top() - gridEnd))
      << left.top() << " at " << ratio;
}

// At a ratio such as 1.25 a cell of 150 comes to 187.5 device pixels, so lines and cells cannot
// simply be multiplied.
INSTANTIATE_TEST_SUITE_P(LaptopScales, FractionalScaleTest,
                         ::testing::Values(1.25, 1.5, 1.75, 2.0, 2.5, 3.0));

TEST(BoardTest, StartAndResultScreensShareThePromptAndFooterButNotTheTopLine) {
  const QImage start = Rendered([](Canvas& c) { DrawStartScreen(c); });
  const QImage result = Rendered([](Canvas& c) { DrawResultScreen(c, 0); });
  // The equal part starts at row 40 and the differing part ends at row 29; the rows between are in
  // neither comparison.
  const QRect belowTop(0, 40, BoardWidth, BoardHeight - 40);
  EXPECT_EQ(start.copy(belowTop), result.copy(belowTop));
  EXPECT_NE(start.copy(0, 0, BoardWidth, 30), result.copy(0, 0, BoardWidth, 30));
  const QRect credit = InkBounds(start, QRect(0, GridSize, 200, FooterHeight));
  const QRect address = InkBounds(start, QRect(252, GridSize, 200, FooterHeight));
  EXPECT_LE(credit.left(), 2);
  EXPECT_GE(address.right(), GridSize - 4);
}

TEST(BoardTest, TheResultScreenShowsItsNumber) {
  const QImage zero = Rendered([](Canvas& c) { DrawResultScreen(c, 0); });
  const QImage many = Rendered([](Canvas& c) { DrawResultScreen(c, 1234); });
  // The longer number has to widen the ink of the top line. Only widths are compared, not the
  // digits themselves.
  EXPECT_GT(InkBounds(many, QRect(0, 0, BoardWidth, 30)).width(),
            InkBounds(zero, QRect(0, 0, BoardWidth, 30)).width());
}

}  // namespace
}  // namespace talvex
