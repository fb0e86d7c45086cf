// Measures how long a program takes from exec to a 452 x 472 window on the X
// display that shows its whole start screen (white, with dark text on it),
// when that window was mapped, and the program's peak resident memory, over
// several runs. The program is started with TALVEX_STARTUP_TRACE set, and the
// steps it reports on stderr get a row each.
//   startup_probe RUNS PROGRAM -- REFERENCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "report.h"

namespace {

constexpr int Width = 452, Height = 472;

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

bool IsMappedWindow(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable && attributes.width == Width &&
         attributes.height == Height;
}

// The start screen is on screen once most of the board is white and the text
// band has dark pixels: a mapped window that is not painted yet is black or
// of some other colour.
bool ShowsStartScreen(Display* display, Window window) {
  if (!IsMappedWindow(display, window)) return false;
  XImage* image = XGetImage(display, window, 0, 0, Width, Width, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  long white = 0;
  bool dark = false;
  for (int y = 0; y < Width; ++y) {
    for (int x = 0; x < Width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      white += pixel == 0xFFFFFF ? 1 : 0;
      if (y >= 200 && y < 260 && pixel < 0x404040) dark = true;
    }
  }
  XDestroyImage(image);
  return dark && white >= static_cast<long>(Width) * Width * 8 / 10;
}

// Whether the test holds for any of the root's children (the probe runs
// without a window manager, so the program's window is one of them).
template <typename Test>
bool AnyWindow(Display* display, Test test) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  bool found = false;
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && !found; ++i) found = test(children[i]);
    if (children != nullptr) XFree(children);
  }
  return found;
}

struct Measured {
  double MappedMs = 0;
  double ShownMs = 0;
  double PeakRssMiB = 0;
  // Each step the program reported, in ms since it was started.
  std::vector<std::pair<std::string, double>> Steps;
};

// "startup STEP MICROSECONDS" lines, the monotonic clock's readings.
std::vector<std::pair<std::string, double>> ParseSteps(const std::string& text, double startMs) {
  std::vector<std::pair<std::string, double>> steps;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string tag, step;
    long long us = 0;
    if (words >> tag >> step >> us && tag == "startup") {
      steps.emplace_back(step, static_cast<double>(us) / 1000.0 - startMs);
    }
  }
  return steps;
}

// Starts the program, waits for its window to show the start screen, ends it.
bool MeasureOnce(Display* display, char* const* command, Measured& measured) {
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDERR_FILENO);
    setenv("TALVEX_STARTUP_TRACE", "1", 1);
    execv(command[0], command);
    _exit(127);
  }
  close(pipeEnds[1]);
  fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
  std::string output;
  const auto drain = [&] {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
      output.append(buffer, static_cast<size_t>(n));
    }
  };

  bool shown = false;
  double mapped = 0;
  while (!shown && NowMs() - start < 20000) {
    if (mapped == 0 && AnyWindow(display, [&](Window w) { return IsMappedWindow(display, w); })) {
      mapped = NowMs();
    }
    shown = AnyWindow(display, [&](Window w) { return ShowsStartScreen(display, w); });
    if (!shown) std::this_thread::sleep_for(std::chrono::microseconds(500));
    drain();
  }
  const double ready = NowMs();
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  drain();
  close(pipeEnds[0]);
  measured.MappedMs = (mapped == 0 ? ready : mapped) - start;
  measured.ShownMs = ready - start;
  measured.PeakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  measured.Steps = ParseSteps(output, start);
  return shown;
}

// What each step of the program's start does, in its order.
const std::vector<std::pair<std::string, std::string>>& StepNames() {
  static const std::vector<std::pair<std::string, std::string>> names{
      {"main", "loaded and linked (main entered)"},
      {"application", "application object, display connected"},
      {"window", "window made and placed"},
      {"shown", "window shown (map requested)"},
      {"drawn", "start screen drawn on the bitmap"},
      {"painted", "bitmap painted into the window"},
  };
  return names;
}

}  // namespace

// startup_probe RUNS PROGRAM -- REFERENCE: the two run in turn, so that both
// see the same machine.
int main(int argc, char** argv) {
  if (argc != 5 || std::string(argv[3]) != "--") {
    std::fprintf(stderr, "usage: %s RUNS PROGRAM -- REFERENCE\n", argv[0]);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXErrors);
  char* program[] = {argv[2], nullptr};
  char* reference[] = {argv[4], nullptr};

  std::vector<double> ours, theirs, ratio, oursMapped, theirsMapped, rss, referenceRss;
  std::map<std::string, std::vector<double>> steps;
  for (int run = 0; run < runs + 1; ++run) {
    Measured a, b;
    if (!MeasureOnce(display, program, a) || !MeasureOnce(display, reference, b)) {
      std::fprintf(stderr, "no start screen within 20 s\n");
      return 1;
    }
    if (run == 0) continue;  // the first pair only warms the file cache
    ours.push_back(a.ShownMs);
    theirs.push_back(b.ShownMs);
    oursMapped.push_back(a.MappedMs);
    theirsMapped.push_back(b.MappedMs);
    ratio.push_back(a.ShownMs / b.ShownMs);
    rss.push_back(a.PeakRssMiB);
    referenceRss.push_back(b.PeakRssMiB);
    for (const auto& [step, ms] : a.Steps) steps[step].push_back(ms);
  }
  using namespace talvex::bench;
  const Summary time = Summarise(ours), referenceTime = Summarise(theirs);
  const std::string n = " [" + std::to_string(runs) + " runs]";
  for (const auto& [step, description] : StepNames()) {
    if (steps.contains(step))
      Row("start-up step: " + description, Summarise(steps[step]), "ms", "-", true);
  }
  Row("start-up: window mapped" + n, Summarise(oursMapped), "ms", "-", true);
  Row("start-up: start screen on screen" + n, time, "ms", "-", true);
  Row("minimal Qt window: mapped" + n, Summarise(theirsMapped), "ms", "-", true);
  Row("minimal Qt window: text on screen" + n, referenceTime, "ms", "-", true);
  const double medianRatio = time.Median / referenceTime.Median;
  Row("start-up ratio to minimal" + n, medianRatio, "x", "<=1.0", medianRatio <= 1.0);
  Info("start-up ratio, median of pairs", Summarise(ratio).Median, "x");
  const double peak = Summarise(rss).Median, referencePeak = Summarise(referenceRss).Median;
  Row("peak RSS" + n, peak, "MiB", "<=minimal+1", peak <= referencePeak + 1.0);
  Info("peak RSS, minimal Qt window", referencePeak, "MiB");
  XCloseDisplay(display);
  return 0;
}
