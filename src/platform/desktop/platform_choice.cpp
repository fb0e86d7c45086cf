#include "platform/desktop/platform_choice.h"

#include <cstdlib>

namespace talvex {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

SessionEnvironment ReadSessionEnvironment() {
  return {.QtPlatform = Variable("QT_QPA_PLATFORM"),
          .WaylandDisplay = Variable("WAYLAND_DISPLAY"),
          .SessionType = Variable("XDG_SESSION_TYPE"),
          .X11Display = Variable("DISPLAY")};
}

std::string ChosenPlatform(const SessionEnvironment& session) {
  if (!session.QtPlatform.empty()) return {};
  const bool wayland = !session.WaylandDisplay.empty() || session.SessionType == "wayland";
  return wayland && !session.X11Display.empty() ? "xcb" : "";
}

}  // namespace talvex
