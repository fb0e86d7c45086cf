#pragma once

#include <string>

namespace talvex {

// What the session says about its display servers.
struct SessionEnvironment {
  std::string QtPlatform;      // QT_QPA_PLATFORM: the user's own choice
  std::string WaylandDisplay;  // WAYLAND_DISPLAY
  std::string SessionType;     // XDG_SESSION_TYPE
  std::string X11Display;      // DISPLAY: set where XWayland (or X11) serves
};

SessionEnvironment ReadSessionEnvironment();

// The Qt platform to run on, or empty to leave the choice to Qt. In a Wayland
// session with XWayland, and no platform chosen by the user, the program
// runs on X11 through XWayland: there it can centre its window and ring the
// X bell, which a native Wayland client cannot.
std::string ChosenPlatform(const SessionEnvironment& session);

}  // namespace talvex
