// Plays a real game in the real window with a player thread that answers
// right, at random moments inside the answer windows and in the pauses, and
// measures how exactly the game keeps its times, how fast it takes a key and
// how much CPU it burns; then the same with a pump that never waits (the
// busy-waiting pump) as the reference.
//   trial_timing [TRIALS] [REFERENCE_TRIALS] [LOAD]
// REFERENCE_TRIALS 0 plays no reference game. LOAD names what else runs, for
// the rows; "busy" in it holds the game to the targets of a busy machine
// with real time. With TALVEX_BENCH_REALTIME set, the game's threads ask
// RealtimeKit for real time, as the program's do; with TALVEX_BENCH_VERBOSE
// set, it also prints where each pause's time went.
#include <sched.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDBusConnection>
#include <QInputDevice>
#include <QKeyEvent>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/history.h"
#include "main/main_window.h"
#include "platform/desktop/realtime_threads.h"
#include "platform/qt_system.h"
#include "platform/rng.h"
#include "report.h"
#include "support/perfect_player.h"

namespace talvex::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// How often this thread has lost its processor while it could still run.
long InvoluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nivcsw;
}

double ThreadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wraps the real System and notes when each answer window begins (the first
// counter reading after a sleep, right after the digit is drawn) and ends
// (the last reading before the pause's sleep, right before the cell is
// cleared). With busyWaiting set, the pump never waits.
class RecordingSystem final : public System {
 public:
  RecordingSystem(System& inner, bool busyWaiting) : inner_(inner), busyWaiting_(busyWaiting) {}

  // The window is timed by this reading, so its boundaries are taken here.
  uint64_t GetMicroseconds() override {
    const uint64_t us = inner_.GetMicroseconds();
    const Clock::time_point now{std::chrono::microseconds(us)};
    if (!inWindow_) {
      inWindow_ = true;
      windowStart_ = now;
      switchesEnteringEnd_ = -1;
      AfterSleep.push_back(Ms(now - sleepEnd_));
      std::lock_guard lock(mutex_);
      WindowStarts.push_back(now);
      windowsStarted_.fetch_add(1);
      windowsStarted_.notify_all();
    }
    lastReading_ = now;
    // Counted in the window's last 10 ms only, to keep the system calls out
    // of the rest of it.
    if (inWindow_ && now - windowStart_ >= std::chrono::milliseconds(1990)) {
      switchesNearEnd_ = InvoluntarySwitches();
      if (switchesEnteringEnd_ < 0) switchesEnteringEnd_ = switchesNearEnd_;
    }
    return us;
  }
  void Sleep(uint32_t ms) override {
    const bool afterWindow = inWindow_;
    if (inWindow_) {
      inWindow_ = false;
      std::lock_guard lock(mutex_);
      WindowEnds.push_back(lastReading_);
      PreemptedNearWindowEnd.push_back(switchesEnteringEnd_ >= 0 &&
                                       switchesNearEnd_ > switchesEnteringEnd_);
      pauseStart_ = Clock::now();
      windowsEnded_.fetch_add(1);
      windowsEnded_.notify_all();
    }
    const auto start = Clock::now();
    if (!WindowEnds.empty()) BeforeSleep.push_back(Ms(start - WindowEnds.back()));
    if (afterWindow) PreemptedBeforeSleep.push_back(InvoluntarySwitches() > switchesNearEnd_);
    inner_.Sleep(ms);
    sleepEnd_ = Clock::now();
    SleepExcess.push_back(Ms(sleepEnd_ - start) - ms);
  }
  void MessageBeep() override { inner_.MessageBeep(); }

  // Blocks the caller until that many windows have started or ended. The
  // player sleeps in them rather than polling: a thread waking every few
  // hundred microseconds would take the game's processor and caches.
  void AwaitWindowsStarted(int count) const { Await(windowsStarted_, count); }
  void AwaitWindowsEnded(int count) const { Await(windowsEnded_, count); }
  Clock::time_point WindowStart(int k) {
    std::lock_guard lock(mutex_);
    return WindowStarts[static_cast<size_t>(k)];
  }
  Clock::time_point PauseStart() {
    std::lock_guard lock(mutex_);
    return pauseStart_;
  }

  std::vector<Clock::time_point> WindowStarts;
  std::vector<Clock::time_point> WindowEnds;
  std::vector<double> SleepExcess;
  std::vector<double> BeforeSleep;
  // Per window end: whether the thread was preempted between it and the sleep.
  std::vector<bool> PreemptedBeforeSleep;
  // Per window: whether the thread was preempted in the window's last 10 ms.
  std::vector<bool> PreemptedNearWindowEnd;
  std::vector<double> AfterSleep;
  std::vector<double> WarmUpPumps;

 protected:
  void PumpEvents(uint32_t maxWaitMs) override {
    const auto start = Clock::now();
    inner_.Pump(busyWaiting_ ? 0 : maxWaitMs);
    if (maxWaitMs == 0 && !inWindow_) WarmUpPumps.push_back(Ms(Clock::now() - start));
  }

 private:
  static void Await(const std::atomic<int>& counter, int count) {
    for (int seen = counter.load(); seen < count; seen = counter.load()) counter.wait(seen);
  }

  System& inner_;
  bool busyWaiting_;
  bool inWindow_ = false;
  Clock::time_point lastReading_;
  Clock::time_point windowStart_;
  long switchesNearEnd_ = 0;
  long switchesEnteringEnd_ = -1;
  Clock::time_point pauseStart_;
  Clock::time_point sleepEnd_;
  std::mutex mutex_;
  std::atomic<int> windowsStarted_{0};
  std::atomic<int> windowsEnded_{0};
};

// Notes when each key press reaches the window, just before its handlers run.
class KeyClock final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) Handled.push_back(Clock::now());
    return QObject::eventFilter(watched, event);
  }
  std::vector<Clock::time_point> Handled;
};

struct Post {
  Clock::time_point At;
  bool InWindow;
};

struct GameFigures {
  std::vector<double> WindowExcess;                             // ms over 2000
  std::vector<double> WindowExcessKept, WindowExcessPreempted;  // by the last 10 ms
  std::vector<double> PauseExcess;                              // ms over 500
  // The same, split by whether the thread lost its processor to another
  // (in practice the X server, woken by the cleared cell's upload) between
  // the window's end and the pause's sleep.
  std::vector<double> PauseExcessKept, PauseExcessPreempted;
  std::vector<double> Latency;  // ms from post to handler, presses inside windows
  double CpuShare = 0;          // CPU seconds over wall seconds
  int Trials = 0;
  bool RealTime = false;  // the game's thread was real-time in its first trial
};

// The answers due in every trial, worked out from the same draws.
std::vector<TExpectedAnswers> PlanAnswers(uint32_t seed, int32_t backshift, int trials) {
  SeededRng rng(seed);
  GameState state;
  state.Backshift = backshift;
  ResizeHistory(state);
  for (int32_t i = 0; i < backshift; ++i) {
    ShiftHistory(state);
    NewWarmUpStimulus(state, rng);
  }
  std::vector<TExpectedAnswers> plan;
  for (int t = 0; t < trials; ++t) {
    ShiftHistory(state);
    NewTrialStimulus(state, rng);
    plan.push_back(ExpectedAnswers(state));
  }
  return plan;
}

// Real time for the game's threads from RealtimeKit, as the program asks for
// it, once RealtimeKit's limits have come; none where it does not answer.
std::unique_ptr<RealtimeThreads> AskedForRealTime(TForm1& form) {
  auto realtime = std::make_unique<RealtimeThreads>(QDBusConnection::systemBus());
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (!realtime->KnowsLimits() && Clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  if (!realtime->KnowsLimits()) std::fprintf(stderr, "RealtimeKit has not answered\n");
  form.SetGameHooks({.Started = [r = realtime.get()] { r->GameStarted(); },
                     .Ended = [r = realtime.get()] { r->GameEnded(); }});
  return realtime;
}

GameFigures PlayOneGame(int trials, bool busyWaiting, uint32_t seed) {
  QtSystem qtSystem([] {});  // a game without wrong keys never beeps
  RecordingSystem sys(qtSystem, busyWaiting);
  SeededRng rng(seed);
  TForm1 form(sys, rng);
  form.show();
  form.FormCreate();
  const std::unique_ptr<RealtimeThreads> realtime =
      std::getenv("TALVEX_BENCH_REALTIME") != nullptr ? AskedForRealTime(form) : nullptr;
  KeyClock keyClock;
  form.installEventFilter(&keyClock);
  QCoreApplication::processEvents();

  // Key events name the keyboard they came from; its object must be made on
  // this thread before the player's thread makes key events.
  QInputDevice::primaryKeyboard();
  const std::vector<TExpectedAnswers> plan = PlanAnswers(seed, form.State().Backshift, trials);
  std::vector<Post> posts;
  std::thread player([&] {
    std::mt19937 random(seed ^ 0x5EED);
    const auto post = [&](char key, bool inWindow) {
      const Qt::Key code = key == 'f' ? Qt::Key_F : Qt::Key_J;
      posts.push_back({Clock::now(), inWindow});
      QCoreApplication::postEvent(
          &form, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, QString(QChar(key))));
    };
    for (int t = 0; t < trials; ++t) {
      // The last trial is failed.
      const std::string keys = sim::AnswerKeys(plan[static_cast<size_t>(t)], t == trials - 1);
      if (keys.empty()) continue;
      const bool inPause = t > 0 && random() % 3 == 0;
      Clock::time_point at;
      if (inPause) {
        sys.AwaitWindowsEnded(t);
        at = sys.PauseStart() + std::chrono::milliseconds(random() % 400);
      } else {
        sys.AwaitWindowsStarted(t + 1);
        at = sys.WindowStart(t) + std::chrono::milliseconds(random() % 1800);
      }
      std::this_thread::sleep_until(at);
      for (const char key : keys) post(key, !inPause);
    }
  });

  bool realTime = false;
  // In the first trial's answer window, well after any grant has come.
  QTimer::singleShot(std::chrono::milliseconds(2500 * form.State().Backshift + 1000), &form, [&] {
    realTime = (sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_RR;
  });
  const auto wallStart = Clock::now();
  const double cpuStart = ThreadCpuSeconds();
  form.gameimgClick();
  const double cpu = ThreadCpuSeconds() - cpuStart;
  const double wall = Ms(Clock::now() - wallStart) / 1000;
  player.join();

  GameFigures figures;
  figures.Trials = static_cast<int>(sys.WindowEnds.size());
  for (size_t k = 0; k < sys.WindowEnds.size(); ++k) {
    const double windowExcess = Ms(sys.WindowEnds[k] - sys.WindowStarts[k]) - 2000;
    figures.WindowExcess.push_back(windowExcess);
    (sys.PreemptedNearWindowEnd[k] ? figures.WindowExcessPreempted : figures.WindowExcessKept)
        .push_back(windowExcess);
    if (k + 1 < sys.WindowStarts.size()) {
      const double excess = Ms(sys.WindowStarts[k + 1] - sys.WindowEnds[k]) - 500;
      figures.PauseExcess.push_back(excess);
      const bool preempted = k < sys.PreemptedBeforeSleep.size() && sys.PreemptedBeforeSleep[k];
      (preempted ? figures.PauseExcessPreempted : figures.PauseExcessKept).push_back(excess);
    }
  }
  for (size_t i = 0; i < posts.size() && i < keyClock.Handled.size(); ++i) {
    if (posts[i].InWindow) figures.Latency.push_back(Ms(keyClock.Handled[i] - posts[i].At));
  }
  figures.CpuShare = cpu / wall;
  figures.RealTime = realTime;
  if (std::getenv("TALVEX_BENCH_VERBOSE") != nullptr) {
    // Where each pause's time goes, in ms: the clear and its pump, the sleep's
    // overshoot, and the next trial's drawing after it.
    const std::pair<const char*, const std::vector<double>*> parts[] = {
        {"window - 2000", &figures.WindowExcess}, {"pause - 500", &figures.PauseExcess},
        {"clear + pump", &sys.BeforeSleep},       {"sleep overshoot", &sys.SleepExcess},
        {"after the sleep", &sys.AfterSleep},     {"warm-up pumps", &sys.WarmUpPumps}};
    for (const auto& [name, values] : parts) {
      std::fprintf(stderr, "%s:", name);
      for (double v : *values) std::fprintf(stderr, " %.3f", v);
      std::fprintf(stderr, "\n");
    }
  }
  if (figures.Trials != trials) {
    std::fprintf(stderr, "the game ended after %d of %d trials\n", figures.Trials, trials);
  }
  return figures;
}

}  // namespace
}  // namespace talvex::bench

int main(int argc, char** argv) {
  using namespace talvex::bench;
  const int trials = argc > 1 ? std::atoi(argv[1]) : 100;
  const int referenceTrials = argc > 2 ? std::atoi(argv[2]) : 20;
  const std::string load = argc > 3 ? argv[3] : "";
  const bool realtimeAsked = std::getenv("TALVEX_BENCH_REALTIME") != nullptr;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  const std::string platform = QGuiApplication::platformName().toStdString();

  const GameFigures ours = PlayOneGame(trials, false, 20261215);

  const Summary window = Summarise(ours.WindowExcess);
  const Summary pause = Summarise(ours.PauseExcess);
  const Summary latency = Summarise(ours.Latency);
  const std::string on = " [" + platform + ", " + std::to_string(ours.Trials) + " trials" +
                         (load.empty() ? "" : ", " + load) + "]";
  if (realtimeAsked) {
    Row("  the game's thread real-time in the game" + on, ours.RealTime ? 1.0 : 0.0, "", "1",
        ours.RealTime);
  }
  if (load.find("busy") != std::string::npos) {
    // With every processor busy, only real time holds the game to its times.
    const char* target = realtimeAsked ? "p99<=1" : "-";
    Row("answer window - 2000 ms" + on, window, "ms", target, !realtimeAsked || window.P99 <= 1);
    Row("pause - 500 ms" + on, pause, "ms", realtimeAsked ? "p99<=2" : "-",
        !realtimeAsked || pause.P99 <= 2);
    Row("CPU during the game" + on, ours.CpuShare * 100, "%", "<=1", ours.CpuShare <= 0.01);
    return 0;
  }
  const auto count = [](const std::vector<double>& values) {
    return " [" + std::to_string(values.size()) + "]";
  };
  Row("answer window - 2000 ms" + on, window, "ms", "p99<=1, >=0",
      window.P99 <= 1 && window.Min >= 0);
  Row("  of them: the game's thread kept its core at the end" + count(ours.WindowExcessKept),
      Summarise(ours.WindowExcessKept), "ms", "-", true);
  Row("  of them: preempted in the last 10 ms" + count(ours.WindowExcessPreempted),
      Summarise(ours.WindowExcessPreempted), "ms", "-", true);
  Info("answer window std dev" + on, window.StdDev, "ms");
  // Half a 60 Hz frame: a later clearing could show a frame late.
  Row("pause - 500 ms" + on, pause, "ms", "median<=2, p99<=8", pause.Median <= 2 && pause.P99 <= 8);
  // What the game controls: the pauses in which its thread kept the core.
  const Summary kept = Summarise(ours.PauseExcessKept);
  Row("  of them: the game's thread kept its core" + count(ours.PauseExcessKept), kept, "ms", "-",
      true);
  Row("  of them: preempted between window and sleep" + count(ours.PauseExcessPreempted),
      Summarise(ours.PauseExcessPreempted), "ms", "-", true);
  Row("input latency in window" + on + " n=" + std::to_string(latency.Count), latency, "ms", "-",
      true);
  Row("CPU during the game" + on, ours.CpuShare * 100, "%", "<=1", ours.CpuShare <= 0.01);
  if (referenceTrials == 0) return 0;
  const GameFigures busy = PlayOneGame(referenceTrials, true, 20261216);
  const Summary busyWindow = Summarise(busy.WindowExcess);
  Row("reference: busy-waiting pump, window - 2000 ms", busyWindow, "ms", "-", true);
  // The same pause where the processor never went idle in the window.
  Row("reference: busy-waiting pump, pause - 500 ms", Summarise(busy.PauseExcess), "ms", "-", true);
  Info("reference: busy-waiting pump, CPU", busy.CpuShare * 100, "%");
  Info("CPU ours / busy-waiting pump", ours.CpuShare / busy.CpuShare, "x");
  return 0;
}
