// Measures how long a program takes from exec to a 452 x 472 window on the X
// display that shows dark pixels (its text), and the program's peak resident
// memory, over several runs.
//   startup_probe RUNS PROGRAM -- REFERENCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "report.h"

namespace {

using Clock = std::chrono::steady_clock;

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// A window counts as showing its start screen once a dark pixel is on it.
bool ShowsText(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  if (attributes.map_state != IsViewable || attributes.width != 452 || attributes.height != 472) {
    return false;
  }
  XImage* image = XGetImage(display, window, 0, 0, 452, 452, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool dark = false;
  for (int y = 200; y < 260 && !dark; ++y) {
    for (int x = 0; x < 452 && !dark; ++x) dark = (XGetPixel(image, x, y) & 0xFFFFFF) < 0x404040;
  }
  XDestroyImage(image);
  return dark;
}

Window FindMapped(Display* display) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) {
      if (ShowsText(display, children[i])) found = children[i];
    }
    if (children != nullptr) XFree(children);
  }
  return found;
}

struct Measured {
  double StartUpMs = 0;
  double PeakRssMiB = 0;
};

// Starts the program, waits for its window to show text, ends it.
bool MeasureOnce(Display* display, char* const* command, Measured& measured) {
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execv(command[0], command);
    _exit(127);
  }
  bool shown = false;
  bool mapped = false;
  while (!shown && Clock::now() - start < std::chrono::seconds(20)) {
    if (!mapped && std::getenv("TALVEX_BENCH_VERBOSE") != nullptr) {
      Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(display, root, &root, &parent, &children, &count);
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
            a.width == 452) {
          mapped = true;
          std::fprintf(stderr, "mapped %.1f ",
                       std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
      }
      if (children) XFree(children);
    }
    shown = FindMapped(display) != 0;
    if (!shown) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const auto ready = Clock::now();
  if (std::getenv("TALVEX_BENCH_VERBOSE") != nullptr) {
    std::fprintf(stderr, "shown %.1f\n",
                 std::chrono::duration<double, std::milli>(ready - start).count());
  }
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  measured.StartUpMs = std::chrono::duration<double, std::milli>(ready - start).count();
  measured.PeakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return shown;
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

  std::vector<double> ours, theirs, ratio, rss, referenceRss;
  for (int run = 0; run < runs + 1; ++run) {
    Measured a, b;
    if (!MeasureOnce(display, program, a) || !MeasureOnce(display, reference, b)) {
      std::fprintf(stderr, "no window within 20 s\n");
      return 1;
    }
    if (run == 0) continue;  // the first pair only warms the file cache
    ours.push_back(a.StartUpMs);
    theirs.push_back(b.StartUpMs);
    ratio.push_back(a.StartUpMs / b.StartUpMs);
    rss.push_back(a.PeakRssMiB);
    referenceRss.push_back(b.PeakRssMiB);
  }
  using namespace talvex::bench;
  const Summary time = Summarise(ours), referenceTime = Summarise(theirs);
  const Summary ratios = Summarise(ratio);
  const std::string n = " [" + std::to_string(runs) + " runs]";
  Row("start-up to start screen" + n, time, "ms", "-", true);
  Row("start-up, minimal Qt window" + n, referenceTime, "ms", "-", true);
  Row("start-up ratio to minimal" + n, time.Median / referenceTime.Median, "x", "<=1.2",
      time.Median / referenceTime.Median <= 1.2);
  Info("start-up ratio, median of pairs", ratios.Median, "x");
  const Summary peak = Summarise(rss);
  Row("peak RSS" + n, peak.Max, "MiB", "<=40", peak.Max <= 40);
  Info("peak RSS, minimal Qt window", Summarise(referenceRss).Max, "MiB");
  XCloseDisplay(display);
  return 0;
}
