#pragma once

#include <string>
#include <vector>

namespace talvex {

// The arguments that Qt is started with: the program takes no command line,
// so Qt sees only the program's path, and the platform where the session
// calls for one (ChosenPlatform).
std::vector<std::string> QtArguments(const char* programPath);

// The program: creates the application and the main window and runs the
// event loop until the window is closed. Returns the exit status.
int RunTalvex(const char* programPath);

}  // namespace talvex
