#pragma once

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

namespace talvex {

class TForm1;
class RealtimeThreads;

// Real time for the game's threads in each game that the window plays
// (RealtimeThreads), from the system bus, which is reached once the event
// loop runs, so that the window's start waits for nothing. Lives as long
// as the window, or shorter.
class GamesInRealTime {
 public:
  explicit GamesInRealTime(TForm1& window);
  ~GamesInRealTime();
  GamesInRealTime(const GamesInRealTime&) = delete;
  GamesInRealTime& operator=(const GamesInRealTime&) = delete;

 private:
  TForm1& window_;
  // Fires once the event loop runs.
  QTimer reachBus_;
  std::unique_ptr<RealtimeThreads> realtime_;
};

// The command line that Qt is started with: the program's path, and the
// platform where one is given (empty: Qt's own choice). The application
// object must not outlive it.
class QtArguments {
 public:
  QtArguments(const char* programPath, const std::string& platform);
  int& Count() { return count_; }
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> pointers_;
  int count_ = 0;
};

// The program: chooses the platform, creates the application and the main
// window and runs the event loop until the window is closed. Returns the
// exit status, or where TeardownCanHang ends the process with it.
int RunTalvex(const char* programPath);

// Whether the toolkit's own teardown, once the event loop has returned, can
// keep the process from ever ending: natively on Wayland it can
// (docs/developing.md).
bool TeardownCanHang();

// Ends the process at once with status, its output written out, without the
// toolkit's teardown or any other: the program keeps no state, so there is
// nothing to save or release that the kernel and the display server do not
// release with the process.
[[noreturn]] void EndProcessNow(int status);

}  // namespace talvex
