#include <gtest/gtest.h>

#include "platform/desktop/platform_choice.h"

namespace talvex {
namespace {

SessionEnvironment Session(const char* qtPlatform, const char* waylandDisplay,
                           const char* sessionType, const char* x11Display) {
  return {.QtPlatform = qtPlatform,
          .WaylandDisplay = waylandDisplay,
          .SessionType = sessionType,
          .X11Display = x11Display};
}

struct SessionCase {
  const char* Name;
  SessionEnvironment Session;
  std::string Chosen;
  friend void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.Name; }
};

class PlatformChoiceTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(PlatformChoiceTest, RunsOnXWaylandWhereItCanAndTheUserHasNotChosen) {
  EXPECT_EQ(ChosenPlatform(GetParam().Session), GetParam().Chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformChoiceTest,
    ::testing::Values(
        // QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY
        SessionCase{"X11", Session("", "", "", ":0"), ""},
        SessionCase{"WaylandWithXWayland", Session("", "wayland-0", "", ":0"), "xcb"},
        SessionCase{"WaylandSessionTypeOnly", Session("", "", "wayland", ":1"), "xcb"},
        SessionCase{"WaylandWithoutXWayland", Session("", "wayland-0", "wayland", ""), ""},
        SessionCase{"UserChoseWayland", Session("wayland", "wayland-0", "", ":0"), ""},
        SessionCase{"UserChoseOffscreen", Session("offscreen", "", "wayland", ":0"), ""},
        SessionCase{"X11SessionType", Session("", "", "x11", ":0"), ""},
        SessionCase{"NoDisplayAtAll", Session("", "", "", ""), ""}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace talvex
