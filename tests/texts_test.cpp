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
        TextCase{"ResultMany", [] { return ResultLine(1234); }, "Das waren 1234 Durchgänge!"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The umlaut is the single byte 0xE4 of Windows-1252, as the board's texts
// are single-byte.
TEST(BoardTextTest, TheUmlautIsOneWindows1252Byte) {
  const QByteArray hint = ArrowKeyHint().toLatin1();
  EXPECT_EQ(hint.count('\xE4'), 1);
  EXPECT_EQ(hint.size(), 44) << "one byte for each of its 44 characters";
  EXPECT_EQ(ResultLine(7).toLatin1(), QByteArray("Das waren 7 Durchg\xE4nge!"));
}

}  // namespace
}  // namespace talvex
