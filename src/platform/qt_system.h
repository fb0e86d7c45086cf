#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

#include "platform/desktop/event_sound.h"
#include "platform/system.h"

struct xcb_connection_t;

namespace talvex {

class BellRinger;

// System on Qt's event loop and the standard library's steady clock.
class QtSystem final : public System {
 public:
  // ringBell stands in for the desktop's bell sound wherever that cannot
  // play, always on this thread. Without one it is the display's bell: on
  // X11 rung straight from the sound's thread when a sound misses its time,
  // so that the bell is on time even while the game sleeps.
  explicit QtSystem(std::function<void()> ringBell = {});
  ~QtSystem() override;
  QtSystem(const QtSystem&) = delete;
  QtSystem& operator=(const QtSystem&) = delete;

  void Sleep(uint32_t ms) override;
  uint64_t GetMicroseconds() override;
  void MessageBeep() override;

 protected:
  void PumpEvents(uint32_t maxWaitMs) override;

 private:
  // Wakes a waiting pump shortly before its time is up; the pump polls the
  // rest, since the event loop's own timeouts are only good to a millisecond.
  QTimer wakeUp_;
  // Qt's own connection, for the display's bell on X11; xcb lets any thread
  // use it. Null where a bell was given or the platform is not X11.
  xcb_connection_t* x11Bell_;
  std::function<void()> ringBell_;
  std::unique_ptr<BellRinger> ringer_;
  // Declared last, so that its thread, which may post the bell to this
  // thread, has stopped before anything else goes.
  EventSound bell_;

  void RingFromAnyThread();
};

}  // namespace talvex
