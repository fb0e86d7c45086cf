#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "main/input_handlers.h"
#include "platform/system.h"

namespace talvex::sim {

// A System on a virtual clock with a scripted event queue. Sleeping and a
// waiting pump advance the clock; the pump delivers the events that are due,
// in order, to the window's handlers. Time never passes otherwise, so a
// whole game runs in microseconds with exact, repeatable timing.
class SimSystem final : public System {
 public:
  // The counter reads startTick at virtual time 0; start just below 2^32 to
  // cross the counter's wrap.
  explicit SimSystem(uint32_t startTick = 0) : startTick_(startTick) {}

  void SetHandlers(InputHandlers* handlers) { handlers_ = handlers; }

  // Scripted input at a virtual time in ms since the start.
  void ClickAt(uint64_t at);
  void TypeAt(uint64_t at, char character);
  void KeyDownAt(uint64_t at, uint16_t key);
  void CloseAt(uint64_t at);
  // Runs a callback when the pump reaches it, as a test's view of that moment.
  void ProbeAt(uint64_t at, std::function<void()> probe);
  // Runs a callback as every pump begins and as it ends: the moments at
  // which the window shows what was drawn.
  void SetPumpObserver(std::function<void()> observer) { pumpObserver_ = std::move(observer); }

  // Stands in for the application's event loop: pumps, waiting, until the
  // queue is empty or stop() says so.
  void RunEventLoop(const std::function<bool()>& stop = [] { return false; });

  uint64_t Now() const { return now_; }
  int Beeps() const { return beeps_; }
  bool HasPendingEvents() const { return !queue_.empty(); }

  void Sleep(uint32_t ms) override { now_ += ms; }
  uint64_t GetMicroseconds() override { return (uint64_t{startTick_} + now_) * 1000; }
  void MessageBeep() override { ++beeps_; }

 protected:
  void PumpEvents(uint32_t maxWaitMs) override;

 private:
  bool DeliverDue();

  uint32_t startTick_;
  uint64_t now_ = 0;
  int beeps_ = 0;
  InputHandlers* handlers_ = nullptr;
  std::function<void()> pumpObserver_;
  // Ordered by time; events at the same time keep the order they were scripted in.
  std::multimap<uint64_t, std::function<void()>> queue_;
};

}  // namespace talvex::sim
