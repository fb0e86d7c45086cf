#pragma once

#include <QTimer>

#include "platform/system.h"

namespace talvex {

// System on Qt's event loop and the standard library's steady clock.
class QtSystem final : public System {
 public:
  QtSystem();

  void Sleep(uint32_t ms) override;
  uint32_t GetTickCount() override;
  void MessageBeep() override;

 protected:
  void PumpEvents(uint32_t maxWaitMs) override;

 private:
  // Wakes a waiting pump when its time is up; a precise timer keeps the
  // wake-up within a millisecond of the deadline.
  QTimer wakeUp_;
};

}  // namespace talvex
