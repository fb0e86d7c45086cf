#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "platform/rng.h"

namespace talvex::sim {

// Hands out scripted values first, then seeded random ones, and records the
// k of every draw so tests can check the order of draws.
class ScriptedRng final : public Rng {
 public:
  explicit ScriptedRng(uint32_t seed = 1) : fallback_(seed) {}

  void Push(std::initializer_list<int32_t> values) { scripted_.insert(scripted_.end(), values); }
  void Push(const std::vector<int32_t>& values) {
    scripted_.insert(scripted_.end(), values.begin(), values.end());
  }
  void Randomize() override { ++randomizeCalls_; }
  int32_t Roll(int32_t k) override;

  const std::vector<int32_t>& Ranges() const { return ranges_; }
  const std::vector<int32_t>& Values() const { return values_; }
  int RandomizeCalls() const { return randomizeCalls_; }
  bool ScriptUsedUp() const { return scripted_.empty(); }

 private:
  std::deque<int32_t> scripted_;
  std::vector<int32_t> ranges_;
  std::vector<int32_t> values_;
  std::mt19937 fallback_;
  int randomizeCalls_ = 0;
};

}  // namespace talvex::sim
