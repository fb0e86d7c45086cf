#include "main/startup_trace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace talvex {

void MarkStartupStep(const char* step) {
  static const bool tracing = std::getenv("TALVEX_STARTUP_TRACE") != nullptr;
  if (!tracing) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "startup %s %lld\n", step,
               static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
}

}  // namespace talvex
