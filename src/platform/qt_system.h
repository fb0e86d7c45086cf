#pragma once

#include <QTimer>
#include <functional>

#include "platform/system.h"

namespace talvex {

// System on Qt's event loop and the standard library's steady clock. The beep
// is the one it is given: the program gives it the desktop's (DesktopBeep).
class QtSystem final : public System {
 public:
  // beep is called on the UI thread, and must return at once.
  explicit QtSystem(std::function<void()> beep);
  ~QtSystem() override;
  QtSystem(const QtSystem&) = delete;
  QtSystem& operator=(const QtSystem&) = delete;

  void Sleep(uint32_t ms) override;
  uint64_t GetMicroseconds() override;
  void MessageBeep() override;

 protected:
  void PumpEvents(uint32_t maxWaitMs) override;

 private:
  void HandleEvents(uint32_t maxWaitMs);
  // Hands what the handled events drew to the display server.
  void SendDrawing();

  // Wakes a waiting pump shortly before its time is up; the pump polls the
  // rest, since the event loop's own timeouts are only good to a millisecond.
  QTimer wakeUp_;
  std::function<void()> beep_;
};

}  // namespace talvex
