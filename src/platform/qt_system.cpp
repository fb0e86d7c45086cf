#include "platform/qt_system.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

namespace talvex {

QtSystem::QtSystem() {
  wakeUp_.setSingleShot(true);
  wakeUp_.setTimerType(Qt::PreciseTimer);
}

void QtSystem::PumpEvents(uint32_t maxWaitMs) {
  if (maxWaitMs == 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // WaitForMoreEvents returns at once after handling what is pending and
  // blocks only when the queue is empty; the timer bounds that block.
  wakeUp_.start(std::chrono::milliseconds(maxWaitMs));
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  wakeUp_.stop();
}

void QtSystem::Sleep(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t QtSystem::GetTickCount() {
  const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
  return static_cast<uint32_t>(ms);  // wraps modulo 2^32, as the counter is defined to
}

void QtSystem::MessageBeep() {
  QApplication::beep();
}

}  // namespace talvex
