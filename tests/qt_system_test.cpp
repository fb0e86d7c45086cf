#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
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
  int bells = 0;
  QtSystem sys([&] { ++bells; });
  QElapsedTimer waited;
  waited.start();
  sys.MessageBeep();
  EXPECT_LT(waited.elapsed(), 50) << "the beep must not wait for the server";
  while (bells == 0 && waited.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(bells, 1) << "the first beep falls back to the bell";

  sys.MessageBeep();
  EXPECT_EQ(bells, 2) << "once the server is known to be missing, the bell rings at once";
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(bells, 2) << "and only once";
}

// Work that may wait for the display server runs only where the pump may
// wait anyway, once a pump, after what was pending, and never in a pump that
// must return at once.
TEST(QtSystemTest, WorkBeforeWaitingRunsOnlyInWaitingPumps) {
  QtSystem sys;
  int runs = 0;
  sys.SetBeforeWaiting([&] { ++runs; });
  sys.Pump();
  EXPECT_EQ(runs, 0) << "a pump that only handles what is pending";
  sys.Pump(5);
  EXPECT_EQ(runs, 1);
  sys.Pump(5);
  EXPECT_EQ(runs, 2);
  // A pump that finds an event pending handles it and returns before the
  // work, which must not hold the event up: in a game, the digit's paint.
  QObject target;
  int runsWhenHandled = -1;
  QMetaObject::invokeMethod(
      &target, [&] { runsWhenHandled = runs; }, Qt::QueuedConnection);
  sys.Pump(5);
  EXPECT_EQ(runsWhenHandled, 2) << "the pending event is handled before the work";
  EXPECT_EQ(runs, 2) << "and the pump returns with it";
  sys.Pump(5);
  EXPECT_EQ(runs, 3) << "the next pump, with nothing pending, does the work";
  sys.SetBeforeWaiting({});
  sys.Pump(5);
  EXPECT_EQ(runs, 3) << "taken away again";
}

// The work before waiting may itself wait for the display server; the pump
// still returns by its deadline, not that long after it.
TEST(QtSystemTest, WorkBeforeWaitingKeepsThePumpsDeadline) {
  QtSystem sys;
  sys.SetBeforeWaiting([] { std::this_thread::sleep_for(std::chrono::milliseconds(40)); });
  // Nothing may be pending, or the pump would return with it.
  for (int i = 0; i < 100 && QAbstractEventDispatcher::instance()->processEvents({}); ++i) {
  }
  QElapsedTimer pumped;
  pumped.start();
  sys.Pump(60);
  EXPECT_GE(pumped.elapsed(), 60);
  EXPECT_LT(pumped.elapsed(), 85) << "the wait after the work counts from the pump's start";
}

}  // namespace
}  // namespace talvex
