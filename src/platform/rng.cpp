/*
 * Keeps one engine for all draws; with a fixed seed, construction and Randomize both put it at the
 * start of the same sequence.
 */
#include "platform/rng.h"

#include <chrono>

namespace talvex {

SeededRng::SeededRng(std::optional<uint32_t> fixedSeed) : fixedSeed_(fixedSeed) {
  if (fixedSeed_) engine_.seed(*fixedSeed_);
}

void SeededRng::Randomize() {
  if (fixedSeed_) {
    engine_.seed(*fixedSeed_);
    return;
  }
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  std::seed_seq seed{static_cast<uint32_t>(now), static_cast<uint32_t>(now >> 32)};
  engine_.seed(seed);
}

// Both bounds of the distribution are inclusive, hence k - 1.
int32_t SeededRng::Roll(int32_t k) {
  return std::uniform_int_distribution<int32_t>(0, k - 1)(engine_);
}

}  // namespace talvex
