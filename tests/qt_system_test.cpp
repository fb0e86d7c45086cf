#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/qt_system.h"

namespace talvex {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A pump that may wait returns as soon as it has handled an event that
// arrives, and otherwise on its deadline: not before it, and not long after.
// The answer window's pump is the last before the trial is judged, so a late
// one lengthens the window; PumpLateBy is far more than a busy machine takes
// to run a woken thread, and far less than the pump's own wait.
TEST(QtSystemTest, AWaitingPumpReturnsWithAnEventOrOnItsDeadline) {
  constexpr auto Wait = 200ms;
  constexpr auto PumpLateBy = 100ms;
  QtSystem sys([] {});
  // Nothing may be pending from earlier tests.
  for (int i = 0; i < 100 && QAbstractEventDispatcher::instance()->processEvents({}); ++i) {
  }
  auto pumped = Clock::now();
  sys.Pump(static_cast<uint32_t>(Wait.count()));
  EXPECT_GE(Clock::now() - pumped, Wait) << "nothing arrived: the pump waits its time";
  EXPECT_LE(Clock::now() - pumped, Wait + PumpLateBy) << "and returns on its deadline";

  constexpr auto LongWait = 5s;
  QObject target;
  bool handled = false;
  QMetaObject::invokeMethod(
      &target, [&] { handled = true; }, Qt::QueuedConnection);
  pumped = Clock::now();
  sys.Pump(static_cast<uint32_t>(std::chrono::milliseconds(LongWait).count()));
  EXPECT_TRUE(handled);
  EXPECT_LT(Clock::now() - pumped, LongWait) << "a pending event ends the wait";
}

}  // namespace
}  // namespace talvex
