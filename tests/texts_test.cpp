#include "board/texts.h"

#include <gtest/gtest.h>

#include <functional>

namespace talvex {
namespace {

struct TextCase {
  const char* Name;
  std::function<QString()> Text;
  const char* Expected;  // as the player reads it, in UTF-8
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }
};

class BoardTextTest : public ::testing::TestWithParam<TextCase> {};

// Each text against its wording, written out here rather than taken from the
// code that draws it, so that a typo there cannot pass.
TEST_P(BoardTextTest, ReadsExactlyAsWorded) {
  EXPECT_EQ(GetParam().Text().toStdString(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BoardTextTest,
    ::testing::Values(
        TextCase{"StartPrompt", StartPrompt, "Klicken zum Starten!"},
        TextCase{"ArrowKeyHint", ArrowKeyHint, "Pfeil hoch/runter um Backshift zu verändern."},
        TextCase{"PositionKeyHint", PositionKeyHint, "F: gleiche Position"},
        TextCase{"NumberKeyHint", NumberKeyHint, "J: gleiche Zahl"},
        TextCase{"ResultNone", [] { return ResultLine(0); }, "Das waren 0 Durchgänge!"},
        TextCase{"ResultOne", [] { return ResultLine(1); }, "Das waren 1 Durchgänge!"},
        TextCase{"ResultMany", [] { return ResultLine(1234); }, "Das waren 1234 Durchgänge!"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace talvex
