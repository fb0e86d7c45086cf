#pragma once

#include <string>
#include <vector>

namespace talvex {

// The arguments that Qt is started with: the program takes no command line,
// so Qt sees only the program's path, and the platform where the session
// calls for one (ChosenPlatform). They must outlive the application object.
class QtArguments {
 public:
  explicit QtArguments(const char* programPath);
  int& Count() { return count_; }
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> pointers_;
  int count_ = 0;
};

// The program: creates the application and the main window and runs the
// event loop until the window is closed. Returns the exit status, or on
// Wayland ends the process with it (see TeardownCanHang).
int RunTalvex(const char* programPath);

// Whether the toolkit's own teardown, once the event loop has returned, can
// keep the process from ever ending: on Wayland it can. Qt's Wayland client
// stops its two event threads as its display connection is destroyed; the
// first may end while a read that the main thread prepared for it is still
// pending, and the second then waits in wl_display_read_events for that read
// for ever, and the main thread for the second. A loaded machine, which is
// slow to run the first thread once it is woken, widens that window.
bool TeardownCanHang();

// Ends the process at once with status, its output written out, without the
// toolkit's teardown or any other: the program keeps no state, so there is
// nothing to save or release that the kernel and the display server do not
// release with the process.
[[noreturn]] void EndProcessNow(int status);

}  // namespace talvex
