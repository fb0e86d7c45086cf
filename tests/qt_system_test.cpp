#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/qt_system.h"

namespace talvex {
namespace {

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
  QElapsedTimer waited;
  waited.start();
  sys.MessageBeep();
  EXPECT_LT(waited.elapsed(), 50) << "the beep must not wait for the server";
  while (bells == 0 && waited.elapsed() < 3000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(bells, 1) << "the first beep falls back to the bell";

  sys.MessageBeep();
  EXPECT_EQ(bells, 2) << "once the server is known to be missing, the bell rings at once";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(bells, 2) << "and only once";
}

// A pump that may wait returns as soon as it has handled an event that
// arrives, and otherwise on its deadline: not before it, and not long after.
TEST(QtSystemTest, AWaitingPumpReturnsWithAnEventOrOnItsDeadline) {
  QtSystem sys;
  // Nothing may be pending from earlier tests.
  for (int i = 0; i < 100 && QAbstractEventDispatcher::instance()->processEvents({}); ++i) {
  }
  QElapsedTimer pumped;
  pumped.start();
  sys.Pump(60);
  EXPECT_GE(pumped.elapsed(), 60) << "nothing arrived: the pump waits its time";
  EXPECT_LT(pumped.elapsed(), 85) << "and returns on its deadline";

  QObject target;
  bool handled = false;
  QMetaObject::invokeMethod(
      &target, [&] { handled = true; }, Qt::QueuedConnection);
  pumped.restart();
  sys.Pump(500);
  EXPECT_TRUE(handled);
  EXPECT_LT(pumped.elapsed(), 100) << "a pending event ends the wait";
}

}  // namespace
}  // namespace talvex
