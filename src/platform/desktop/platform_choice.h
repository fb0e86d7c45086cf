#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/wayland_outputs.h"
#include "platform/desktop/x_screen.h"
#include "platform/desktop/xwayland_process.h"

namespace talvex {

// What the session says about its display servers.
struct SessionEnvironment {
  std::string QtPlatform;      // QT_QPA_PLATFORM: the user's own choice
  std::string WaylandDisplay;  // WAYLAND_DISPLAY
  std::string SessionType;     // XDG_SESSION_TYPE
  std::string X11Display;      // DISPLAY: set where XWayland (or X11) serves
};

SessionEnvironment ReadSessionEnvironment();

// How the displays of a Wayland session with XWayland are read, each only
// where the choice needs it.
struct DisplayReaders {
  std::function<bool(const std::string& display)> XWaylandRuns = [](const std::string& display) {
    return talvex::XWaylandRuns(display);
  };
  std::function<std::vector<WaylandOutput>()> WaylandOutputs = ReadWaylandOutputs;
  std::function<XScreen(const std::string& display)> X = ReadXScreen;
};

// The Qt platform to run on ("xcb", "wayland"), or empty to leave the choice
// to Qt: where the user has chosen (QT_QPA_PLATFORM), or the session has
// only one display server. In a Wayland session with XWayland, the one on
// which the compositor shows the board's pixels 1:1 and the program starts
// soonest:
// - natively, where XWayland does not run yet: the program does not start
//   it (it would take longer than the program's own start);
// - on XWayland, where every output has scale 1;
// - where an output is scaled, on XWayland only where XWayland shows every
//   output's own pixels (each output's mode is the size of an X monitor)
//   and the desktop tells X clients to scale themselves (Xft.dpi above
//   96); natively elsewhere.
std::string ChosenPlatform(const SessionEnvironment& session, const DisplayReaders& read = {});

}  // namespace talvex
