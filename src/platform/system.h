#pragma once

#include <cstdint>

namespace talvex {

// The operating-system services the game relies on: the event pump, sleeping,
// the millisecond counter and the beep. The game calls them at fixed points;
// tests replace them with a virtual clock and a scripted event queue.
class System {
 public:
  virtual ~System() = default;

  // Handles every pending event, repaints included, then returns. Only when
  // nothing is pending and maxWaitMs > 0 does it first wait up to that long
  // for the next event. Handlers of the game may run inside it.
  void Pump(uint32_t maxWaitMs = 0) { PumpEvents(maxWaitMs); }

  // Blocks the thread; events arriving meanwhile wait in the queue.
  virtual void Sleep(uint32_t ms) = 0;

  // Microseconds of a monotonic clock, never wrapping.
  virtual uint64_t GetMicroseconds() = 0;

  // The millisecond counter of the same clock, wrapping to 0 after 2^32 ms;
  // only the difference of two readings means anything.
  uint32_t GetTickCount() { return TickCountAt(GetMicroseconds()); }
  static uint32_t TickCountAt(uint64_t microseconds) {
    return static_cast<uint32_t>(microseconds / 1000);  // wraps modulo 2^32 ms
  }

  // Plays the desktop's default beep and returns at once.
  virtual void MessageBeep() = 0;

 protected:
  virtual void PumpEvents(uint32_t maxWaitMs) = 0;
};

}  // namespace talvex
