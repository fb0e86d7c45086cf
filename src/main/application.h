#pragma once

namespace talvex {

// The program: creates the application and the main window and runs the
// event loop until the window is closed. Returns the exit status.
int RunTalvex(const char* programPath);

}  // namespace talvex
