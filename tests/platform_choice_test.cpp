#include <gtest/gtest.h>

#include "platform/desktop/platform_choice.h"

namespace talvex {
namespace {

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
        SessionCase{"X11", {.X11Display = ":0"}, ""},
        SessionCase{
            "WaylandWithXWayland", {.WaylandDisplay = "wayland-0", .X11Display = ":0"}, "xcb"},
        SessionCase{
            "WaylandSessionTypeOnly", {.SessionType = "wayland", .X11Display = ":1"}, "xcb"},
        SessionCase{"WaylandWithoutXWayland", {.WaylandDisplay = "wayland-0"}, ""},
        SessionCase{"UserChoseWayland",
                    {.QtPlatform = "wayland", .WaylandDisplay = "wayland-0", .X11Display = ":0"},
                    ""},
        SessionCase{"UserChoseOffscreen",
                    {.QtPlatform = "offscreen", .SessionType = "wayland", .X11Display = ":0"},
                    ""},
        SessionCase{"X11SessionType", {.SessionType = "x11", .X11Display = ":0"}, ""},
        SessionCase{"NoDisplayAtAll", {}, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace talvex
