#include "platform/desktop/window_placement.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

struct CentringCase {
  const char* Name;
  QRect Screen;
  QSize Outer;
  QPoint Origin;
  friend void PrintTo(const CentringCase& c, std::ostream* os) { *os << c.Name; }
};

class CentredOriginTest : public ::testing::TestWithParam<CentringCase> {};

TEST_P(CentredOriginTest, HalfTheDifferenceTruncatedAndNeverBelowTheScreensCorner) {
  EXPECT_EQ(CentredOrigin(GetParam().Screen, GetParam().Outer), GetParam().Origin);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CentredOriginTest,
    ::testing::Values(
        // The client area with no frame, and with mutter 43's and KWin 6's.
        CentringCase{"BothEven", QRect(0, 0, 1280, 1024), QSize(452, 472), QPoint(414, 276)},
        CentringCase{"EvenScreenOddWindow", QRect(0, 0, 1280, 1024), QSize(453, 509),
                     QPoint(413, 257)},
        CentringCase{"BothOdd", QRect(0, 0, 1279, 1023), QSize(453, 509), QPoint(413, 257)},
        CentringCase{"OddScreenEvenWindow", QRect(0, 0, 1279, 1023), QSize(452, 472),
                     QPoint(413, 275)},
        CentringCase{"SecondMonitor", QRect(1920, 100, 1280, 1024), QSize(452, 509),
                     QPoint(1920 + 414, 100 + 257)},
        CentringCase{"ScreenSmallerThanTheWindow", QRect(0, 0, 400, 300), QSize(452, 509),
                     QPoint(0, 0)},
        CentringCase{"SmallerOnASecondMonitor", QRect(800, 0, 400, 800), QSize(452, 509),
                     QPoint(800, 145)}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace talvex
