#pragma once

namespace talvex {

// With TALVEX_STARTUP_TRACE set, prints "startup STEP MICROSECONDS" to stderr:
// the monotonic clock when the step ends, which the start-up benchmark
// compares with the moment it started the program. Prints nothing otherwise.
void MarkStartupStep(const char* step);

}  // namespace talvex
