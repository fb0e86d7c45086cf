#pragma once

#include <QTimer>

#include "platform/desktop/display_bell.h"
#include "platform/desktop/event_sound.h"
#include "platform/system.h"

namespace talvex {

// System on Qt's event loop and the standard library's steady clock. The beep
// is the desktop theme's bell sound, with the display's bell where that
// cannot play.
class QtSystem final : public System {
 public:
  // fallbackBell replaces the display's bell, for tests; it may be called on
  // any thread.
  explicit QtSystem(EventSound::FallbackBell fallbackBell = {});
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
  DisplayBell displayBell_;
  // Declared last, so that its thread, which may ring the display's bell,
  // has stopped before anything else goes.
  EventSound themeSound_;
};

}  // namespace talvex
