#pragma once

#include <cstdint>

namespace talvex {

// One stimulus: the cell it stands in (column from the left, row from the
// top, 0 to 2 each) and the digit shown there (0 to 9).
struct TStimulus {
  int32_t Col = 0;
  int32_t Row = 0;
  int32_t Digit = 0;
  friend bool operator==(const TStimulus&, const TStimulus&) = default;
};

}  // namespace talvex
