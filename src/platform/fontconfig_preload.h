#pragma once

#include <thread>

namespace talvex {

// Loads fontconfig's configuration and caches on a thread of its own while
// the application object connects to the display. The first font the board
// loads would otherwise wait for that, before the window can be shown.
class FontconfigPreload {
 public:
  FontconfigPreload();
  ~FontconfigPreload();
  FontconfigPreload(const FontconfigPreload&) = delete;
  FontconfigPreload& operator=(const FontconfigPreload&) = delete;

  // Waits until fontconfig is ready.
  void Wait();

 private:
  std::thread loader_;
};

}  // namespace talvex
