#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include "game/backshift_keys.h"
#include "main/key_mapping.h"
#include "main/main_window.h"
#include "main/title.h"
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
}

TEST(TitleTest, NamesTheBackshift) {
  EXPECT_EQ(TitleText(22), "Talvex (Dual-22-Back)");
}

}  // namespace
}  // namespace talvex
