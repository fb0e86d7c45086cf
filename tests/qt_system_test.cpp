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

// Points the sound library at a sound server that is not there, for one test.
class NoSoundServer {
 public:
  NoSoundServer() {
    qputenv("CANBERRA_DRIVER", "pulse");
    qputenv("PULSE_SERVER", "unix:/nonexistent/talvex-test/native");
  }
  ~NoSoundServer() {
    qunsetenv("CANBERRA_DRIVER");
    qunsetenv("PULSE_SERVER");
  }
  NoSoundServer(const NoSoundServer&) = delete;
  NoSoundServer& operator=(const NoSoundServer&) = delete;
};

// Every wrong key rings a bell, once: the first as soon as the sound thread
// has found the server missing, and later ones at once.
TEST(QtSystemTest, WithoutASoundServerTheBellRingsInstead) {
  const NoSoundServer noServer;
  std::atomic<int> bells = 0;
  QtSystem sys([&] { ++bells; });
  const auto pressed = Clock::now();
  sys.MessageBeep();
  EXPECT_LT(Clock::now() - pressed, EventSound::FeedbackWithin)
      << "the beep must not wait for the server";
  while (bells == 0 && Clock::now() - pressed < 3s) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(bells, 1) << "the first beep falls back to the bell";
  EXPECT_LT(Clock::now() - pressed, EventSound::FeedbackWithin) << "within a key's feedback time";

  sys.MessageBeep();
  EXPECT_EQ(bells, 2) << "once the server is known to be missing, the bell rings at once";
  // A bell of the sound thread for that key would be due within the
  // feedback time; none comes.
  std::this_thread::sleep_for(EventSound::FeedbackWithin);
  EXPECT_EQ(bells, 2) << "and only once";
}

// A pump that may wait returns as soon as it has handled an event that
// arrives, and otherwise on its deadline: not before it, and not long after.
// The answer window's pump is the last before the trial is judged, so a late
// one lengthens the window; PumpLateBy is far more than a busy machine takes
// to run a woken thread, and far less than the pump's own wait.
TEST(QtSystemTest, AWaitingPumpReturnsWithAnEventOrOnItsDeadline) {
  constexpr auto Wait = 200ms;
  constexpr auto PumpLateBy = 100ms;
  QtSystem sys;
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
