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
  uint64_t GetMicroseconds() override;
  void MessageBeep() override;

 protected:
  void PumpEvents(uint32_t maxWaitMs) override;

 private:
  // Wakes a waiting pump shortly before its time is up; the pump polls the
  // rest, since the event loop's own timeouts are only good to a millisecond.
  QTimer wakeUp_;
};

}  // namespace talvex
