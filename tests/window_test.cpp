#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <optional>
#include <vector>

#include "board/board.h"
#include "board/geometry.h"
#include "game/backshift_keys.h"
#include "main/key_mapping.h"
#include "main/main_window.h"
#include "support/perfect_player.h"
#include "support/pixels.h"
#include "support/screens.h"
#include "support/scripted_rng.h"
#include "support/sim_system.h"
#include "support/timing.h"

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
  EXPECT_EQ(form.size(), QSize(452, 472));
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the user cannot resize it";
  EXPECT_EQ(form.gameimg().geometry(), QRect(0, 0, 452, 472));
  EXPECT_EQ(form.gameimg().focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.Board().Image(), sim::Rendered([](Canvas& c) { DrawStartScreen(c); }));
}

TEST_F(WindowTest, ArrowKeysStepBackshiftAndTheTitleFollows) {
  for (int i = 0; i < 20; ++i) QTest::keyClick(&form, Qt::Key_Up);
  EXPECT_EQ(Title(), "Talvex (Dual-22-Back)");
  for (int i = 0; i < 30; ++i) QTest::keyClick(&form, Qt::Key_Down);
  EXPECT_EQ(form.State().Backshift, 1) << "never below 1";
  EXPECT_EQ(Title(), "Talvex (Dual-1-Back)");
  EXPECT_EQ(sys.Beeps(), 0) << "arrow keys type no character";
}

struct ArrowCase {
  const char* Name;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  int Backshift;  // from 3, after one press
  friend void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.Name; }
};

class ArrowKeyTest : public WindowTest, public ::testing::WithParamInterface<ArrowCase> {};

// Modifiers are not looked at: with Shift, Ctrl or from the keypad (with Num
// Lock off) an arrow key steps Backshift once, as it does alone.
TEST_P(ArrowKeyTest, StepsOnceWhateverTheModifiers) {
  const ArrowCase& c = GetParam();
  QTest::keyClick(&form, Qt::Key_Up);
  ASSERT_EQ(form.State().Backshift, 3);
  QTest::keyClick(&form, c.Key, c.Modifiers);
  EXPECT_EQ(form.State().Backshift, c.Backshift);
  EXPECT_EQ(Title(), QStringLiteral("Talvex (Dual-%1-Back)").arg(c.Backshift));
  EXPECT_EQ(sys.Beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Arrows, ArrowKeyTest,
    ::testing::Values(ArrowCase{"Up", Qt::Key_Up, Qt::NoModifier, 4},
                      ArrowCase{"ShiftUp", Qt::Key_Up, Qt::ShiftModifier, 4},
                      ArrowCase{"CtrlUp", Qt::Key_Up, Qt::ControlModifier, 4},
                      ArrowCase{"KeypadUp", Qt::Key_Up, Qt::KeypadModifier, 4},
                      ArrowCase{"ShiftKeypadUp", Qt::Key_Up, Qt::ShiftModifier | Qt::KeypadModifier,
                                4},
                      ArrowCase{"Down", Qt::Key_Down, Qt::NoModifier, 2},
                      ArrowCase{"ShiftDown", Qt::Key_Down, Qt::ShiftModifier, 2},
                      ArrowCase{"KeypadDown", Qt::Key_Down, Qt::KeypadModifier, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

// A held arrow key: X11 reports each of the keyboard's repeats as a release
// and a press, both marked auto-repeated. Every press steps Backshift once.
TEST_F(WindowTest, AHeldArrowKeyStepsOnceForEveryRepeat) {
  const auto send = [&](QEvent::Type type, Qt::Key key, bool repeated) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), repeated);
    QApplication::sendEvent(&form, &event);
  };
  const auto hold = [&](Qt::Key key, int repeats) {
    send(QEvent::KeyPress, key, false);
    for (int i = 0; i < repeats; ++i) {
      send(QEvent::KeyRelease, key, true);
      send(QEvent::KeyPress, key, true);
    }
    send(QEvent::KeyRelease, key, false);
  };
  hold(Qt::Key_Up, 5);
  EXPECT_EQ(Title(), "Talvex (Dual-8-Back)") << "the press and its five repeats";
  hold(Qt::Key_Down, 3);
  EXPECT_EQ(Title(), "Talvex (Dual-4-Back)");
  hold(Qt::Key_Down, 10);
  EXPECT_EQ(Title(), "Talvex (Dual-1-Back)") << "never below 1";
  EXPECT_EQ(sys.Beeps(), 0);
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

// One mouse event on the board: its type, the button that changed and the
// buttons held after it, at a point inside the board or beside it.
struct MouseStep {
  QEvent::Type Type;
  Qt::MouseButton Button;
  Qt::MouseButtons Held;
  bool Inside = true;
};

struct ClickCase {
  const char* Name;
  std::vector<MouseStep> Steps;
  int Clicks;
  friend void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.Name; }
};

class BoardClickTest : public WindowTest, public ::testing::WithParamInterface<ClickCase> {};

// Only the left button clicks the board, with its press and release both on
// the board; the second press of a double-click is no click of its own.
TEST_P(BoardClickTest, OnlyALeftClickOnTheBoardIsAClick) {
  int clicks = 0;
  form.gameimg().SetClickHandler([&] { ++clicks; });
  for (const MouseStep& step : GetParam().Steps) {
    const QPointF at = step.Inside ? QPointF(100, 100) : QPointF(500, 100);
    QMouseEvent event(step.Type, at, form.gameimg().mapToGlobal(at), step.Button, step.Held,
                      Qt::NoModifier);
    QApplication::sendEvent(&form.gameimg(), &event);
  }
  EXPECT_EQ(clicks, GetParam().Clicks);
}

constexpr auto Press = QEvent::MouseButtonPress;
constexpr auto Release = QEvent::MouseButtonRelease;
constexpr auto DoubleClick = QEvent::MouseButtonDblClick;
constexpr auto Left = Qt::LeftButton;
constexpr auto Right = Qt::RightButton;
constexpr auto Middle = Qt::MiddleButton;
constexpr auto None = Qt::NoButton;

INSTANTIATE_TEST_SUITE_P(
    Clicks, BoardClickTest,
    ::testing::Values(ClickCase{"Left", {{Press, Left, Left}, {Release, Left, None}}, 1},
                      ClickCase{"Right", {{Press, Right, Right}, {Release, Right, None}}, 0},
                      ClickCase{"Middle", {{Press, Middle, Middle}, {Release, Middle, None}}, 0},
                      ClickCase{"LeftReleasedBesideTheBoard",
                                {{Press, Left, Left}, {Release, Left, None, false}},
                                0},
                      ClickCase{"RightClickWhileTheLeftIsHeld",
                                {{Press, Left, Left},
                                 {Press, Right, Left | Right},
                                 {Release, Right, Left},
                                 {Release, Left, None, false}},
                                0},
                      ClickCase{"DoubleClick",
                                {{Press, Left, Left},
                                 {Release, Left, None},
                                 {DoubleClick, Left, Left},
                                 {Release, Left, None}},
                                1}),
    [](const auto& info) { return std::string(info.param.Name); });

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

class DevicePixelRatioTest : public ::testing::TestWithParam<double> {
 protected:
  // What the window paints into a bitmap of the screen's ratio, which starts
  // out magenta so that anything left unpainted shows.
  static QImage Painted(QWidget& widget, const QSize& deviceSize, qreal ratio,
                        const QRegion& region) {
    QImage painted(deviceSize, QImage::Format_RGB32);
    painted.fill(Qt::magenta);
    painted.setDevicePixelRatio(ratio);
    widget.render(&painted, region.boundingRect().topLeft(), region);
    painted.setDevicePixelRatio(1.0);
    return painted;
  }
};

// On a screen with more pixels than 96 per inch the window shows the board's
// bitmap device pixel for device pixel: the whole of it, and each cell alone
// as a digit's drawing repaints it.
TEST_P(DevicePixelRatioTest, TheWindowShowsTheBoardsDevicePixelsOneToOne) {
  const qreal ratio = GetParam();
  SimSystem sys;
  ScriptedRng rng;
  TForm1 form(sys, rng);
  sim::PutOnScreenAtRatio(form, ratio);
  form.FormCreate();
  sys.SetHandlers(&form);
  const QImage& board = form.Board().Image();
  const QSize deviceSize(std::lround(452 * ratio), std::lround(472 * ratio));
  // Painted first: the board is drawn at the window's ratio as it is shown.
  const QImage startScreen = Painted(form, deviceSize, ratio, QRegion(form.rect()));
  ASSERT_EQ(board.size(), deviceSize) << "drawn at the screen's ratio";
  EXPECT_EQ(startScreen, board.convertToFormat(QImage::Format_RGB32))
      << "the start screen at " << ratio;

  // The first warm-up digit is on the board at the game's first pump.
  rng.Push({1, 2, 7});
  bool probed = false;
  sys.ProbeAt(0, [&] {
    probed = true;
    Canvas play(BoardWidth, BoardHeight, ratio, GridHairlines());
    DrawPlayBoard(play);
    ASSERT_NE(board, play.Image()) << "a digit stands on the play board";
    const QImage expected = board.convertToFormat(QImage::Format_RGB32);
    for (int cell = 0; cell < 9; ++cell) {
      const QRect logical = ToQRect(CellRect(cell % 3, cell / 3));
      const QRect device = form.Board().DeviceRect(logical);
      const QImage painted = Painted(form.gameimg(), board.size(), ratio, QRegion(logical));
      EXPECT_EQ(painted.copy(device), expected.copy(device))
          << "cell " << cell % 3 << ", " << cell / 3 << " at " << ratio;
    }
  });
  sys.ClickAt(0);
  sys.RunEventLoop();
  EXPECT_TRUE(probed);
}

INSTANTIATE_TEST_SUITE_P(Ratios, DevicePixelRatioTest, ::testing::Values(1.0, 1.5, 2.0));

// What a game leaves behind, to compare a game whose window changed its ratio
// with one whose window did not.
struct GameRecord {
  uint64_t EndedAt = 0;
  std::vector<int32_t> Draws;
  int Beeps = 0;
  bool operator==(const GameRecord&) const = default;
};

// A game in a window on a screen at ratio 2, which moves to the primary
// screen, at ratio 1, while a digit stands (changeAt).
GameRecord PlayedGame(std::optional<uint64_t> changeAt, QImage* boardAfterChange = nullptr,
                      QImage* expectedAfterChange = nullptr) {
  SimSystem sys;
  ScriptedRng rng(7);
  TForm1 form(sys, rng);
  sim::PutOnScreenAtRatio(form, 2.0);
  form.FormCreate();
  form.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.Board().DevicePixelRatio(), 2.0) << "shown at its screen's ratio";
  sys.SetHandlers(&form);
  sys.ClickAt(0);
  sim::ScriptPerfectPlayer(sys, form.State(), 0, 6);
  if (changeAt) {
    sys.ProbeAt(*changeAt, [&] {
      form.windowHandle()->setScreen(QGuiApplication::primaryScreen());
      // What Qt does about it, as the game's next pump would handle it.
      QCoreApplication::processEvents();
      *boardAfterChange = form.Board().Image();
      Canvas fresh(BoardWidth, BoardHeight, 1.0, GridHairlines());
      DrawPlayBoard(fresh);
      fresh.SetFontSize(72);
      DrawDigit(fresh, form.State().History.front());
      *expectedAfterChange = fresh.Image();
    });
  }
  sys.RunEventLoop();
  return {.EndedAt = sys.Now(), .Draws = rng.Values(), .Beeps = sys.Beeps()};
}

TEST(DevicePixelRatioChangeTest, RedrawsTheStandingDigitAtTheNewRatioAndKeepsTheGamesTiming) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);
  // Trial 3 of Backshift 2 shows its digit at 5 * 2500 ms.
  constexpr uint64_t DigitStanding = 5 * sim::StimulusPeriodMs + 700;
  QImage board;
  QImage expected;
  const GameRecord changed = PlayedGame(DigitStanding, &board, &expected);
  ASSERT_FALSE(expected.isNull()) << "the game reached the change";
  EXPECT_EQ(board, expected) << "the digit standing, drawn at the screen's ratio";
  EXPECT_EQ(changed, PlayedGame(std::nullopt));
  EXPECT_EQ(changed.Beeps, 0);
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
