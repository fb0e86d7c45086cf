#pragma once

#include <cstdint>

namespace talvex::sim {

// The game's rhythm as a player is told it: every stimulus is shown for
// 2000 ms and followed by a 500 ms blank pause. Tests and benchmarks share it;
// it is written out here rather than taken from the program, so that they
// judge the program's own constants.
inline constexpr uint64_t StimulusPeriodMs = 2000 + 500;

}  // namespace talvex::sim
