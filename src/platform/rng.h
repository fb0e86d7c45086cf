#pragma once

#include <cstdint>
#include <random>

namespace talvex {

// The source of every random draw in a run.
class Rng {
 public:
  virtual ~Rng() = default;
  // Seeds the generator from the clock; done once per run.
  virtual void Randomize() = 0;
  // A uniform integer in [0, k); k is at least 1.
  virtual int32_t Roll(int32_t k) = 0;
};

class ClockSeededRng final : public Rng {
 public:
  void Randomize() override;
  int32_t Roll(int32_t k) override;

 private:
  std::mt19937 engine_;
};

}  // namespace talvex
