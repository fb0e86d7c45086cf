// Measures how long a program takes from exec to a 452 x 472 window on the X
// display that shows its whole start screen (white, with dark text on it),
// when that window was mapped, and the program's peak resident memory, over
// several runs. Everything is measured from outside: the X server reports the
// map and each drawing.
//   startup_probe RUNS PROGRAM -- REFERENCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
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

// Takes pictures of a window through shared memory: the server copies them
// in place, where a plain GetImage would send each one down the socket.
class WindowPicture {
 public:
  explicit WindowPicture(Display* display) : display_(display) {
    const int screen = DefaultScreen(display);
    image_ = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                             ZPixmap, nullptr, &segment_, Width, Width);
    if (image_ == nullptr || image_->bits_per_pixel != 32) return;
    segment_.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * Width, IPC_CREAT | 0600);
    if (segment_.shmid < 0) return;
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    shmctl(segment_.shmid, IPC_RMID, nullptr);  // freed once both sides let go of it
    segment_.readOnly = False;
    attached_ = image_->data != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment_) != 0;
  }
  ~WindowPicture() {
    if (attached_) {
      XShmDetach(display_, &segment_);
      shmdt(segment_.shmaddr);
    }
    if (image_ != nullptr) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  bool Usable() const { return attached_; }

  // The window's top Width x Width pixels as 0xRRGGBB, row by row.
  bool Take(Window window) { return XShmGetImage(display_, window, image_, 0, 0, AllPlanes) != 0; }
  uint32_t Pixel(int x, int y) const {
    const auto* row = reinterpret_cast<const uint32_t*>(image_->data + y * image_->bytes_per_line);
    return row[x] & 0xFFFFFF;
  }

 private:
  Display* display_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  bool attached_ = false;
};

// The start screen is on screen once most of the board is white and the text
// band has dark pixels: a mapped window that is not painted yet is black or
// of some other colour. takenAt is when the picture that passed was taken.
bool ShowsStartScreen(Display* display, WindowPicture& picture, Window window, double& takenAt) {
  if (!IsMappedWindow(display, window) || !picture.Take(window)) return false;
  takenAt = NowMs();
  long white = 0;
  bool dark = false;
  for (int y = 0; y < Width; ++y) {
    for (int x = 0; x < Width; ++x) {
      const uint32_t pixel = picture.Pixel(x, y);
      white += pixel == 0xFFFFFF ? 1 : 0;
      if (y >= 200 && y < 260 && pixel < 0x404040) dark = true;
    }
  }
  return dark && white >= static_cast<long>(Width) * Width * 8 / 10;
}

struct Measured {
  double MappedMs = 0;
  double ShownMs = 0;
  double PeakRssMiB = 0;
};

// Starts the program, waits for its window to show the start screen, ends it.
// The probe sleeps until the X server reports that a window was mapped or
// drawn to, and only then looks at it: polling screenshots would take a core
// of this two-core machine from the program while it starts.
bool MeasureOnce(Display* display, WindowPicture& picture, int damageEvent, char* const* command,
                 Measured& measured) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);  // events from an earlier run are no news of this one
  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    // Qt's warnings would fill the table's terminal.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    execv(command[0], command);
    _exit(127);
  }

  double mapped = 0, shownAt = 0;
  std::vector<Damage> damages;
  const auto check = [&](Window window) {
    double takenAt = 0;
    if (ShowsStartScreen(display, picture, window, takenAt)) shownAt = takenAt;
  };
  while (shownAt == 0 && NowMs() - start < 20000) {
    if (XPending(display) == 0) {
      pollfd fds[] = {{ConnectionNumber(display), POLLIN, 0}};
      poll(fds, 1, 100);
      continue;
    }
    XEvent event{};
    XNextEvent(display, &event);
    if (event.type == MapNotify && IsMappedWindow(display, event.xmap.window)) {
      if (mapped == 0) mapped = NowMs();
      // Reports the first drawing after each subtraction below.
      damages.push_back(XDamageCreate(display, event.xmap.window, XDamageReportNonEmpty));
      check(event.xmap.window);  // drawn before the damage was watched
    } else if (event.type == damageEvent + XDamageNotify) {
      const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
      XDamageSubtract(display, notify.damage, None, None);
      check(notify.drawable);
    }
  }
  const double ready = shownAt != 0 ? shownAt : NowMs();
  for (const Damage damage : damages) XDamageDestroy(display, damage);
  XSelectInput(display, root, NoEventMask);
  kill(child, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  measured.MappedMs = (mapped == 0 ? ready : mapped) - start;
  measured.ShownMs = ready - start;
  measured.PeakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return shownAt != 0;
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
  int damageEvent = 0, damageError = 0;
  if (XDamageQueryExtension(display, &damageEvent, &damageError) == 0) {
    std::fprintf(stderr, "the X server has no DAMAGE extension\n");
    return 1;
  }
  std::optional<WindowPicture> picture(std::in_place, display);
  if (!picture->Usable()) {
    std::fprintf(stderr,
                 "no shared-memory pictures from the X server (MIT-SHM, 32 bits a pixel)\n");
    return 1;
  }
  char* program[] = {argv[2], nullptr};
  char* reference[] = {argv[4], nullptr};

  std::vector<double> ours, theirs, ratio, oursMapped, theirsMapped, rss, referenceRss;
  for (int run = 0; run < runs + 1; ++run) {
    Measured a, b;
    if (!MeasureOnce(display, *picture, damageEvent, program, a) ||
        !MeasureOnce(display, *picture, damageEvent, reference, b)) {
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
  }
  using namespace talvex::bench;
  const Summary time = Summarise(ours), referenceTime = Summarise(theirs);
  const std::string n = " [" + std::to_string(runs) + " runs]";
  Row("start-up: window mapped" + n, Summarise(oursMapped), "ms", "-", true);
  Row("start-up: start screen on screen" + n, time, "ms", "-", true);
  Row("minimal Qt window: mapped" + n, Summarise(theirsMapped), "ms", "-", true);
  Row("minimal Qt window: text on screen" + n, referenceTime, "ms", "-", true);
  const double medianRatio = time.Median / referenceTime.Median;
  Row("start-up ratio to minimal" + n, medianRatio, "x", "<=1.15", medianRatio <= 1.15);
  Info("start-up ratio, median of pairs", Summarise(ratio).Median, "x");
  const double peak = Summarise(rss).Median, referencePeak = Summarise(referenceRss).Median;
  Row("peak RSS" + n, peak, "MiB", "<=minimal+2", peak <= referencePeak + 2.0);
  Info("peak RSS, minimal Qt window", referencePeak, "MiB");
  picture.reset();  // detached while the display is still open
  XCloseDisplay(display);
  return 0;
}
