#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/desktop/output_pixels.h"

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
  std::function<std::vector<WaylandOutput>()> WaylandOutputs = ReadWaylandOutputs;
  std::function<XScreen(const std::string& display)> X = ReadXScreen;
};

// The Qt platform to run on ("xcb", "wayland"), or empty to leave the choice
// to Qt (the user has chosen, or the session has only one display server).
// In a Wayland session with XWayland the board must reach the panel pixel
// for pixel, unscaled by the compositor:
// - Where every output has scale 1, no compositor scales a window, and the
//   program runs on XWayland: there it centres its window and rings the X
//   bell, which a native Wayland client cannot.
// - Where an output is scaled, XWayland shows its clients 1:1 only where the
//   compositor gives the X screen the outputs' own pixels and tells X
//   clients the scale (KWin's "apply scaling themselves", GNOME at whole
//   scales); sway and weston never do, and GNOME's fractional scales give X
//   a screen of another size and rescale it. No compositor says which it
//   does, so XWayland's screen is the evidence: where each output's mode is
//   an X monitor's size and the desktop tells X clients to scale themselves
//   (Xft.dpi above 96, as Plasma and GNOME set it) the program runs on
//   XWayland, elsewhere natively, where Qt draws at the compositor's scale.
std::string ChosenPlatform(const SessionEnvironment& session, const DisplayReaders& read = {});

}  // namespace talvex
