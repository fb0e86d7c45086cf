#pragma once

#include <string>
#include <string_view>

namespace talvex {

// Whether an Xwayland server runs for the X display that DISPLAY names
// (":N", "unix:N", with or without a screen number), as far as this
// process can see: one of the processes in procRoot is Xwayland, started
// for display N. Found without connecting to the display: sway and GNOME
// start XWayland only when the first X client connects, so a client that
// connected to ask would start it.
bool XWaylandRuns(std::string_view display, const std::string& procRoot = "/proc");

}  // namespace talvex
