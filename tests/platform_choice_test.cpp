#include <gtest/gtest.h>

#include <algorithm>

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

const SessionEnvironment WaylandWithXWayland = Session("", "wayland-0", "wayland", ":0");

// The displays of a laptop's 1280 x 800 panel, as each session shows them.
struct Displays {
  std::vector<WaylandOutput> Outputs;
  XScreen X;
  // Whether XWayland runs already, or the compositor starts it for the
  // first X client.
  bool XWaylandRuns = true;
};

struct SessionCase {
  const char* Name;
  SessionEnvironment Session;
  Displays Shown;
  std::string Chosen;
  friend void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.Name; }
};

class PlatformChoiceTest : public ::testing::TestWithParam<SessionCase> {};

TEST_P(PlatformChoiceTest, ShowsTheBoardUnscaledAndRespectsTheUsersChoice) {
  const SessionCase& c = GetParam();
  std::vector<std::string> xWaylandAsked;
  int outputReads = 0;
  std::vector<std::string> xReads;
  const DisplayReaders readers{.XWaylandRuns =
                                   [&](const std::string& display) {
                                     xWaylandAsked.push_back(display);
                                     return c.Shown.XWaylandRuns;
                                   },
                               .WaylandOutputs =
                                   [&] {
                                     ++outputReads;
                                     return c.Shown.Outputs;
                                   },
                               .X =
                                   [&](const std::string& display) {
                                     xReads.push_back(display);
                                     return c.Shown.X;
                                   }};
  EXPECT_EQ(ChosenPlatform(c.Session, readers), c.Chosen);
  // Only a Wayland session with XWayland has a choice to make; only where
  // XWayland runs are the displays read, and only a scaled output calls for
  // XWayland's monitors. XWayland may start when a client connects to it.
  const bool choosing = c.Session.QtPlatform.empty() && !c.Session.X11Display.empty() &&
                        (!c.Session.WaylandDisplay.empty() || c.Session.SessionType == "wayland");
  const std::vector<std::string> noDisplay;
  EXPECT_EQ(xWaylandAsked, choosing ? std::vector{c.Session.X11Display} : noDisplay);
  const bool reading = choosing && c.Shown.XWaylandRuns;
  EXPECT_EQ(outputReads, reading ? 1 : 0);
  const bool scaled =
      std::ranges::any_of(c.Shown.Outputs, [](const auto& o) { return o.Scale > 1; });
  EXPECT_EQ(xReads, reading && scaled ? std::vector{c.Session.X11Display} : noDisplay);
}

constexpr PixelSize Panel1x{1280, 800};
constexpr PixelSize Panel15x{1920, 1200};
constexpr PixelSize Panel2x{2560, 1600};

// X screens: of the logical size, unscaled (sway, weston); of the panel's
// pixels, with X clients told to scale themselves (KWin's "apply scaling
// themselves" under Plasma, GNOME at 200 %), or not told (a bare KWin).
XScreen X(std::vector<PixelSize> monitors, int xftDpi = 0) {
  return {.Monitors = std::move(monitors), .XftDpi = xftDpi};
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, PlatformChoiceTest,
    ::testing::Values(
        // QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY
        SessionCase{"X11", Session("", "", "", ":0"), {}, ""},
        SessionCase{"X11SessionType", Session("", "", "x11", ":0"), {}, ""},
        SessionCase{"NoDisplayAtAll", Session("", "", "", ""), {}, ""},
        SessionCase{"WaylandWithoutXWayland", Session("", "wayland-0", "wayland", ""), {}, ""},
        SessionCase{"UserChoseWayland", Session("wayland", "wayland-0", "", ":0"), {}, ""},
        SessionCase{"UserChoseXcbAtScale2",
                    Session("xcb", "wayland-0", "", ":0"),
                    {{{Panel2x, 2}}, X({Panel1x})},
                    ""},
        SessionCase{"UserChoseOffscreen", Session("offscreen", "", "wayland", ":0"), {}, ""},
        SessionCase{"Scale1", WaylandWithXWayland, {{{Panel1x, 1}}, X({Panel1x})}, "xcb"},
        // XWayland on demand, not yet started: the program does not start
        // it, whatever XWayland would show.
        SessionCase{"XWaylandNotStartedAtScale1",
                    WaylandWithXWayland,
                    {{{Panel1x, 1}}, X({Panel1x}), false},
                    "wayland"},
        SessionCase{"XWaylandNotStartedAtThePanelsPixelsAt2",
                    WaylandWithXWayland,
                    {{{Panel2x, 2}}, X({Panel2x}, 192), false},
                    "wayland"},
        SessionCase{"SessionTypeOnly",
                    Session("", "", "wayland", ":1"),
                    {{{Panel1x, 1}}, X({Panel1x})},
                    "xcb"},
        SessionCase{"XScaledUpAt2", WaylandWithXWayland, {{{Panel2x, 2}}, X({Panel1x})}, "wayland"},
        SessionCase{
            "XScaledUpAt15", WaylandWithXWayland, {{{Panel15x, 2}}, X({Panel1x})}, "wayland"},
        SessionCase{"XAtThePanelsPixelsAt2",
                    WaylandWithXWayland,
                    {{{Panel2x, 2}}, X({Panel2x}, 192)},
                    "xcb"},
        SessionCase{"XAtThePanelsPixelsAt15",
                    WaylandWithXWayland,
                    {{{Panel15x, 2}}, X({Panel15x}, 144)},
                    "xcb"},
        SessionCase{"XAtThePanelsPixelsUntold",
                    WaylandWithXWayland,
                    {{{Panel2x, 2}}, X({Panel2x})},
                    "wayland"},
        SessionCase{"XAtThePanelsPixelsTold96",
                    WaylandWithXWayland,
                    {{{Panel2x, 2}}, X({Panel2x}, 96)},
                    "wayland"},
        // GNOME's X11 native scaling at 150 %: X draws at 2 and is scaled down.
        SessionCase{"XScaledDownAt15",
                    WaylandWithXWayland,
                    {{{Panel15x, 2}}, X({Panel2x}, 192)},
                    "wayland"},
        SessionCase{
            "PortraitPanel", WaylandWithXWayland, {{{Panel2x, 2}}, X({{1600, 2560}}, 192)}, "xcb"},
        // A laptop at 2 beside a monitor at 1: X shows both 1:1, or only one.
        SessionCase{"TwoOutputsBothUnscaled",
                    WaylandWithXWayland,
                    {{{Panel2x, 2}, {{1920, 1080}, 1}}, X({{1920, 1080}, Panel2x}, 192)},
                    "xcb"},
        SessionCase{"TwoOutputsOneScaled",
                    WaylandWithXWayland,
                    {{{Panel2x, 2}, {{1920, 1080}, 1}}, X({{1920, 1080}, Panel1x}, 192)},
                    "wayland"},
        SessionCase{"TwoOutputsOfOneSizeOneMonitor",
                    WaylandWithXWayland,
                    {{{Panel2x, 2}, {Panel2x, 2}}, X({Panel2x}, 192)},
                    "wayland"},
        // An unreachable XWayland at a scale leaves only native Wayland; an
        // unreachable Wayland display only XWayland.
        SessionCase{"XWaylandUnreachable", WaylandWithXWayland, {{{Panel2x, 2}}, {}}, "wayland"},
        SessionCase{"WaylandUnreachable", WaylandWithXWayland, {{}, X({Panel1x})}, "xcb"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct ResourceCase {
  const char* Resources;
  int Dpi;
};

TEST(XftDpiTest, IsReadFromTheResourcesAsQtReadsIt) {
  for (const auto& [resources, dpi] : std::vector<ResourceCase>{
           {"", 0},
           {"Xft.dpi:\t192\n", 192},
           {"Xft.antialias:\t1\nXft.dpi:   144\nXft.hinting:\t1\n", 144},
           {"Xft.dpi:\t144.0", 144},
           {"Xft.dpi:\t96\nXft.dpi:\t192\n", 192},
           {"Xcursor.size:\t48\nXft.dpix:\t192\n", 0},
           {"Xft.dpi:\tlarge\n", 0},
       }) {
    EXPECT_EQ(XftDpiOf(resources), dpi) << resources;
  }
}

}  // namespace
}  // namespace talvex
