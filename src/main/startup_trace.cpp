#include "main/startup_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace talvex {

void MarkStartupStep(const char* step) {
  static const bool tracing = std::getenv("TALVEX_STARTUP_TRACE") != nullptr;
  if (!tracing) return;
  // The standard library's steady clock is the kernel's monotonic clock here.
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  std::fprintf(stderr, "startup %s %lld\n", step, static_cast<long long>(now.count()));
}

}  // namespace talvex
