#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "board/board.h"
#include "game/backshift_keys.h"
#include "main/key_mapping.h"
#include "main/main_window.h"
#include "support/pixels.h"
#include "support/scripted_rng.h"
#include "support/sim_system.h"

namespace talvex {
namespace {

using sim::ScriptedRng;
using sim::SimSystem;

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() : form(sys, rng) {
    form.FormCreate();
    sys.SetHandlers(&form);
  }

  QString Title() const { return form.windowTitle(); }

  SimSystem sys;
  ScriptedRng rng;
  TForm1 form;
};

TEST_F(WindowTest, CreationSeedsOnceTitlesAndDrawsTheStartScreen) {
  EXPECT_EQ(rng.RandomizeCalls(), 1);
  EXPECT_EQ(Title(), "Talvex (Dual-2-Back)");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Talvex (Dual-2-Back)");
  EXPECT_EQ(form.size(), QSize(452, 472));
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the user cannot resize it";
  EXPECT_EQ(form.gameimg().geometry(), QRect(0, 0, 452, 472));
  EXPECT_EQ(form.gameimg().focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.Board().Image(), sim::Rendered([](Canvas& c) { DrawStartScreen(c); }));
}

TEST_F(WindowTest, ArrowKeysStepBackshiftAndTheTitleFollows) {
  for (int i = 0; i < 20; ++i) QTest::keyClick(&form, Qt::Key_Up);
  EXPECT_EQ(Title(), "Talvex (Dual-22-Back)");
  QTest::keyClick(&form, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(form.State().Backshift, 23) << "modifiers are not looked at";
  for (int i = 0; i < 30; ++i) QTest::keyClick(&form, Qt::Key_Down, Qt::KeypadModifier);
  EXPECT_EQ(form.State().Backshift, 1) << "never below 1";
  EXPECT_EQ(Title(), "Talvex (Dual-1-Back)");
  EXPECT_EQ(sys.Beeps(), 0) << "arrow keys type no character";
}

TEST_F(WindowTest, TabAndShiftTabReachNeitherHandler) {
  QTest::keyClick(&form, Qt::Key_Tab);
  QTest::keyClick(&form, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(sys.Beeps(), 0);
  QTest::keyClick(&form, Qt::Key_Return);
  QTest::keyClick(&form, Qt::Key_F);
  EXPECT_EQ(sys.Beeps(), 2) << "other keys that type a character beep while idle";
}

struct KeyCase {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  QString Text;    // what Qt on X11 reports
  int Characters;  // how many reach the character handler
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }
};

class TypedKeyTest : public WindowTest, public ::testing::WithParamInterface<KeyCase> {};

// Real key events, as the window gets them: only what a text field of the
// desktop would type reaches the character handler, which beeps for each
// character while no game runs.
TEST_P(TypedKeyTest, ReachesTheCharacterHandlerOnlyIfTyped) {
  const KeyCase& c = GetParam();
  QKeyEvent press(QEvent::KeyPress, c.Key, c.Modifiers, c.Text);
  QApplication::sendEvent(&form, &press);
  EXPECT_EQ(sys.Beeps(), c.Characters);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TypedKeyTest,
    ::testing::Values(
        KeyCase{"Letter", Qt::Key_X, Qt::NoModifier, "x", 1},
        KeyCase{"ShiftedLetter", Qt::Key_F, Qt::ShiftModifier, "F", 1},
        KeyCase{"Umlaut", Qt::Key_Adiaeresis, Qt::NoModifier, QString::fromUtf8("ä"), 1},
        KeyCase{"Space", Qt::Key_Space, Qt::NoModifier, " ", 1},
        KeyCase{"KeypadDigit", Qt::Key_7, Qt::KeypadModifier, "7", 1},
        KeyCase{"Enter", Qt::Key_Return, Qt::NoModifier, "\r", 1},
        KeyCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "\r", 1},
        KeyCase{"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", 1},
        KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", 1},
        KeyCase{"CtrlLetter", Qt::Key_A, Qt::ControlModifier, "\x01", 1},
        KeyCase{"CtrlAltThirdLevel", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", 1},
        KeyCase{"OutsideTheBasicPlane", Qt::Key_unknown, Qt::NoModifier,
                QString::fromUtf8("\U0001F600"), 1},
        KeyCase{"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", 0},
        KeyCase{"KeypadDelete", Qt::Key_Delete, Qt::KeypadModifier, "\x7f", 0},
        KeyCase{"AltLetter", Qt::Key_F, Qt::AltModifier, "f", 0},
        KeyCase{"CtrlDigit", Qt::Key_1, Qt::ControlModifier, "1", 0},
        KeyCase{"Up", Qt::Key_Up, Qt::NoModifier, "", 0},
        KeyCase{"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", 0},
        KeyCase{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, "\t", 0},
        KeyCase{"Shift", Qt::Key_Shift, Qt::ShiftModifier, "", 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Press, release, double-click, release: the board's one click.
TEST_F(WindowTest, TheSecondPressOfADoubleClickIsNoClick) {
  int clicks = 0;
  form.gameimg().SetClickHandler([&] { ++clicks; });
  const QPointF at(100, 100);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, form.gameimg().mapToGlobal(at), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(&form.gameimg(), &event);
  }
  EXPECT_EQ(clicks, 1);
}

// A window manager may give the window another size whatever its size
// hints say: a tiling one fits it to its tile. The platform then reports a
// geometry the window never asked for, as the offscreen platform does here
// for one set on the native window.
class ForcedSizeTest : public WindowTest {
 protected:
  ForcedSizeTest() {
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  void Force(const QSize& size) {
    form.windowHandle()->setGeometry(QRect(form.windowHandle()->position(), size));
    QCoreApplication::processEvents();
    ASSERT_EQ(form.size(), size) << "the platform reported the forced size";
  }

  // What the window shows: its own colour, and the board's bitmap unscaled
  // with its top-left corner at boardAt.
  QImage Expected(const QPoint& boardAt) const {
    QImage expected(form.size(), QImage::Format_RGB32);
    expected.fill(form.palette().color(QPalette::Window));
    QPainter painter(&expected);
    painter.drawImage(boardAt, form.Board().Image());
    return expected;
  }
  QImage Shown() { return form.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  void ClickAt(const QPoint& at) { QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, at); }
};

struct SizeCase {
  const char* Name;
  QSize Size;
  QPoint BoardAt;
  friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.Name; }
};

class ForcedSizeCaseTest : public ForcedSizeTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ForcedSizeCaseTest, TheBoardStaysWholeAndUnscaledInTheMiddle) {
  const SizeCase& c = GetParam();
  Force(c.Size);
  EXPECT_EQ(form.gameimg().geometry(), QRect(c.BoardAt, QSize(452, 472)));
  EXPECT_EQ(Shown(), Expected(c.BoardAt));
  Force(QSize(452, 472));
  EXPECT_EQ(form.gameimg().geometry(), QRect(0, 0, 452, 472)) << "back in its own size";
  EXPECT_EQ(Shown(), Expected(QPoint(0, 0)));
}

INSTANTIATE_TEST_SUITE_P(
    ForcedSizes, ForcedSizeCaseTest,
    ::testing::Values(SizeCase{"Tile", QSize(1276, 1002), QPoint(412, 265)},
                      SizeCase{"OddSurplusIsTruncated", QSize(455, 1001), QPoint(1, 264)},
                      SizeCase{"SmallerThanTheBoard", QSize(400, 300), QPoint(-26, -86)}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ForcedSizeTest, OnlyAClickOnTheCentredBoardStartsAGame) {
  Force(QSize(1276, 1002));
  const QImage startScreen = form.Board().Image();
  // Where the board was in its own size, and the window's far corner.
  for (const QPoint at : {QPoint(100, 100), QPoint(1270, 1000)}) {
    ClickAt(at);
    EXPECT_EQ(sys.Now(), 0u) << "no game from a click at " << at.x() << ", " << at.y();
    EXPECT_EQ(form.Board().Image(), startScreen);
  }
  ClickAt(QPoint(412 + 226, 265 + 236));
  EXPECT_GT(sys.Now(), 0u) << "a game ran";
  EXPECT_FALSE(form.State().Playing);
  EXPECT_NE(form.Board().Image(), startScreen) << "the result screen";
}

TEST(BackshiftKeysTest, UpStopsWhereBackshiftPlusOneWouldOverflow) {
  GameState state;
  state.Backshift = std::numeric_limits<int32_t>::max() - 1;
  EXPECT_TRUE(ApplyBackshiftKey(state, VK_UP));
  EXPECT_EQ(state.Backshift, std::numeric_limits<int32_t>::max() - 1);
  state.Playing = true;
  EXPECT_FALSE(ApplyBackshiftKey(state, VK_DOWN));
  EXPECT_EQ(state.Backshift, std::numeric_limits<int32_t>::max() - 1);
}

TEST(KeyMappingTest, QtKeysBecomeVirtualKeyCodes) {
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Up), 38);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_Down), 40);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_F), 'F');
  EXPECT_EQ(VirtualKeyOf(Qt::Key_F1), 0x70);
  EXPECT_EQ(VirtualKeyOf(Qt::Key_unknown), std::nullopt);
}

TEST(KeyMappingTest, TypedTextBecomesWindows1252Bytes) {
  EXPECT_EQ(CharactersOf("fj"), (std::vector<char>{'f', 'j'}));
  EXPECT_EQ(CharactersOf(QString::fromUtf8("ä€")),
            (std::vector<char>{static_cast<char>(0xE4), static_cast<char>(0x80)}));
  EXPECT_EQ(CharactersOf(QString::fromUtf8("Ω")), (std::vector<char>{'?'}));
  EXPECT_EQ(CharactersOf(QString::fromUtf8("a\U0001F600\x1a")), (std::vector<char>{'a', '?', 0x1A}))
      << "one character outside the basic plane is one '?'; Ctrl+Z stays itself";
}

}  // namespace
}  // namespace talvex
