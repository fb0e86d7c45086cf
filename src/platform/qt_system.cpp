#include "platform/qt_system.h"

#include <sys/prctl.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>
#include <utility>

namespace talvex {

namespace {

using Clock = std::chrono::steady_clock;

// How long before its deadline a waiting pump or a sleep is woken, so that
// wake-up latency never makes it late. The event loop's timers round to whole
// milliseconds on top of that latency, so the pump needs the wider margin.
constexpr auto PumpWakesEarly = std::chrono::milliseconds(2);
constexpr auto SleepWakesEarly = std::chrono::milliseconds(1);
constexpr auto SendDrawingBound = std::chrono::milliseconds(2);

}  // namespace

QtSystem::QtSystem(std::function<void()> beep) : beep_(std::move(beep)) {
  wakeUp_.setSingleShot(true);
  wakeUp_.setTimerType(Qt::PreciseTimer);
  // The kernel may otherwise defer this thread's wake-ups by 50 us to batch
  // them; a game that times stimuli wants them on time.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

QtSystem::~QtSystem() = default;

void QtSystem::PumpEvents(uint32_t maxWaitMs) {
  HandleEvents(maxWaitMs);
  SendDrawing();
}

void QtSystem::HandleEvents(uint32_t maxWaitMs) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (maxWaitMs == 0 || dispatcher == nullptr) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(maxWaitMs);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - PumpWakesEarly - Clock::now());
  if (wait.count() > 0) {
    // WaitForMoreEvents handles what is pending and blocks only when nothing
    // is; the timer bounds the block.
    wakeUp_.start(wait);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const bool timedOut = !wakeUp_.isActive();
    wakeUp_.stop();
    if (!timedOut) return;  // an event arrived and was handled
  }
  // The last stretch is polled, so the pump returns on the deadline rather
  // than up to a millisecond after it.
  while (Clock::now() < deadline) {
    if (dispatcher->processEvents(QEventLoop::AllEvents)) return;
  }
}

void QtSystem::SendDrawing() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) return;
  // The repaints just handled may wait in the connection to the display
  // server: Qt's Wayland platform writes its requests out only as the event
  // loop wakes or is about to block, and the game sleeps next. A wake-up
  // posted first lets the loop pass that point without blocking.
  // The timer only bounds the call, should anything else take the wake-up.
  dispatcher->wakeUp();
  wakeUp_.start(SendDrawingBound);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  wakeUp_.stop();
}

void QtSystem::Sleep(uint32_t ms) {
  // The kernel's wake-up may come a few tenths of a millisecond late, so the
  // thread sleeps to just before the deadline and spins the rest.
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::this_thread::sleep_until(deadline - SleepWakesEarly);
  while (Clock::now() < deadline) std::this_thread::yield();
}

uint64_t QtSystem::GetMicroseconds() {
  const auto sinceEpoch = Clock::now().time_since_epoch();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

void QtSystem::MessageBeep() {
  beep_();
}

}  // namespace talvex
