#include "support/sim_system.h"

#include <algorithm>

namespace talvex::sim {

void SimSystem::ClickAt(uint64_t at) {
  queue_.emplace(at, [this] { handlers_->gameimgClick(); });
}

void SimSystem::TypeAt(uint64_t at, char character) {
  queue_.emplace(at, [this, character] { handlers_->FormKeyPress(character); });
}

void SimSystem::KeyDownAt(uint64_t at, uint16_t key) {
  queue_.emplace(at, [this, key] { handlers_->FormKeyDown(key); });
}

void SimSystem::CloseAt(uint64_t at) {
  queue_.emplace(at, [this] { handlers_->CloseRequest(); });
}

void SimSystem::ProbeAt(uint64_t at, std::function<void()> probe) {
  queue_.emplace(at, std::move(probe));
}

bool SimSystem::DeliverDue() {
  bool delivered = false;
  // Each event leaves the queue before it is handled: its handler may pump
  // again (a click runs a whole game) and must not see it twice.
  while (!queue_.empty() && queue_.begin()->first <= now_) {
    auto handler = std::move(queue_.begin()->second);
    queue_.erase(queue_.begin());
    handler();
    delivered = true;
  }
  return delivered;
}

void SimSystem::PumpEvents(uint32_t maxWaitMs) {
  if (pumpObserver_) pumpObserver_();
  if (!DeliverDue() && maxWaitMs > 0) {
    const uint64_t deadline = now_ + maxWaitMs;
    now_ = queue_.empty() ? deadline : std::min(deadline, std::max(now_, queue_.begin()->first));
    DeliverDue();
  }
  if (pumpObserver_) pumpObserver_();
}

void SimSystem::RunEventLoop(const std::function<bool()>& stop) {
  while (!queue_.empty() && !stop()) {
    now_ = std::max(now_, queue_.begin()->first);
    auto handler = std::move(queue_.begin()->second);
    queue_.erase(queue_.begin());
    handler();
  }
}

}  // namespace talvex::sim
