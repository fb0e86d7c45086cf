#include "support/scripted_rng.h"

#include <gtest/gtest.h>

namespace talvex::sim {

int32_t ScriptedRng::Roll(int32_t k) {
  ranges_.push_back(k);
  if (scripted_.empty()) {
    values_.push_back(std::uniform_int_distribution<int32_t>(0, k - 1)(fallback_));
    return values_.back();
  }
  const int32_t value = scripted_.front();
  scripted_.pop_front();
  EXPECT_TRUE(value >= 0 && value < k) << "scripted value " << value << " for Roll(" << k << ")";
  values_.push_back(value);
  return value;
}

}  // namespace talvex::sim
