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
// event loop until the window is closed. Returns the exit status.
int RunTalvex(const char* programPath);

}  // namespace talvex
