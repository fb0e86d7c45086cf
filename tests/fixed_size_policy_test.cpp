#include "platform/desktop/fixed_size_policy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <string>

namespace talvex {
namespace {

constexpr Qt::WindowStates Sized = Qt::WindowFullScreen | Qt::WindowMaximized;
const QSize OwnSize(452, 472);

// A window of one size under the policy, as the program's is. The
// offscreen platform applies a state as a window manager that honours it
// does: the window takes the screen's size, and when the state ends, the
// size it had before. The tests give the window a size first (as a tiling
// manager or a stale picture would) to see which size the state's end
// leaves it in. The manager grants every size asked for.
class FixedSizePolicyTest : public ::testing::Test {
 protected:
  FixedSizePolicyTest() {
    window.setFixedSize(OwnSize);
    new FixedSizePolicy(window, [this](QWindow& handle, const QSize& size) {
      ++sizeRequests;
      handle.resize(size);
    });
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  void Force(const QSize& size) {
    window.windowHandle()->setGeometry(QRect(window.windowHandle()->position(), size));
    Settle();
    ASSERT_EQ(window.size(), size) << "the platform reported the forced size";
  }
  void Apply(Qt::WindowStates states) {
    window.windowHandle()->setWindowStates(states);
    Settle();
  }
  static void Settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  }

  QWidget window;
  int sizeRequests = 0;
};

struct StateCase {
  const char* Name;
  Qt::WindowStates States;
  // The size the window is left in when the state ends in another size:
  // its own after a fullscreen state, the other one after a maximised one.
  bool OwnSizeAfterward;
  friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.Name; }
};

class AppliedStateTest : public FixedSizePolicyTest,
                         public ::testing::WithParamInterface<StateCase> {};

TEST_P(AppliedStateTest, IsUndoneAtOnce) {
  Apply(GetParam().States);
  EXPECT_EQ(window.windowState() & Sized, Qt::WindowNoState);
  EXPECT_EQ(window.windowHandle()->windowStates() & Sized, Qt::WindowNoState);
  EXPECT_EQ(window.size(), OwnSize);
}

TEST_P(AppliedStateTest, EndingInAnotherSizeGetsTheOwnSizeOnlyAfterFullScreen) {
  const QSize other(1276, 998);
  Force(other);
  Apply(GetParam().States);
  EXPECT_EQ(window.windowState() & Sized, Qt::WindowNoState);
  EXPECT_EQ(window.size(), GetParam().OwnSizeAfterward ? OwnSize : other);
  EXPECT_EQ(sizeRequests, GetParam().OwnSizeAfterward ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    States, AppliedStateTest,
    ::testing::Values(StateCase{"FullScreen", Qt::WindowFullScreen, true},
                      StateCase{"Maximised", Qt::WindowMaximized, false},
                      StateCase{"Both", Qt::WindowFullScreen | Qt::WindowMaximized, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Only the first resize after the fullscreen state's end is its answer: a
// size given later is the manager's or the user's own, and stands.
TEST_F(FixedSizePolicyTest, ALaterSizeStands) {
  Apply(Qt::WindowFullScreen);
  ASSERT_EQ(window.size(), OwnSize);
  const QSize later(600, 600);
  Force(later);
  EXPECT_EQ(window.size(), later);
}

}  // namespace
}  // namespace talvex
