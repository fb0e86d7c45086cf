#pragma once

#include <cstdint>
#include <optional>
#include <random>

namespace talvex {

// The source of every random draw in a run.
class Rng {
 public:
  virtual ~Rng() = default;
  // Seeds the generator; done once per run.
  virtual void Randomize() = 0;
  // A uniform integer in [0, k); k is at least 1.
  virtual int32_t Roll(int32_t k) = 0;
};

// A Mersenne twister that Randomize seeds from the clock, or, for a run that
// must repeat (a benchmark's player works out every stimulus in advance),
// from a fixed seed.
class SeededRng final : public Rng {
 public:
  explicit SeededRng(std::optional<uint32_t> fixedSeed = std::nullopt);
  void Randomize() override;
  int32_t Roll(int32_t k) override;

 private:
  std::optional<uint32_t> fixedSeed_;
  std::mt19937 engine_;
};

}  // namespace talvex
