#pragma once

#include <sys/types.h>

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <string>
#include <vector>

namespace talvex {

// The game's timing threads at real-time priority while a game runs, as
// RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus) grants it to
// the programs of a local desktop session: the thread that runs the game,
// and the threads through which Qt reads the display server's answers, so
// that a busy machine neither wakes them late nor keeps them from their
// processor. Nothing waits on the bus: each request is answered during the
// game's pumps, within AnswerWithin, and where RealtimeKit is missing,
// refuses or has not answered by then, the threads keep their scheduling.
class RealtimeThreads final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds AnswerWithin{1000};
  // The priority asked for, where RealtimeKit allows it: below the sound
  // servers' own (PulseAudio's 5, PipeWire's 20 by default), so that the
  // game never holds up the desktop's sound.
  static constexpr int GamePriority = 3;

  // Created on the game's thread, which it takes for the one that runs the
  // game. Asks RealtimeKit for its limits at once, and sets the process's
  // RLIMIT_RTTIME to the one it requires when they come.
  explicit RealtimeThreads(QDBusConnection bus,
                           std::chrono::milliseconds answerWithin = AnswerWithin);
  ~RealtimeThreads() override;
  RealtimeThreads(const RealtimeThreads&) = delete;
  RealtimeThreads& operator=(const RealtimeThreads&) = delete;

  // Asks for real time for the game's thread and the display server's event
  // threads, now or once RealtimeKit's limits have come; returns at once.
  void GameStarted();
  // Puts every thread asked for back to normal scheduling, and one whose
  // grant comes later as soon as it comes.
  void GameEnded();

  // Whether RealtimeKit has answered with its limits, so that a game asks.
  bool KnowsLimits() const { return maxPriority_ > 0 && rtTimeLimited_; }

  // The kernel's ids of the threads in a task folder (/proc/self/task) that
  // Qt reads the display server's events on: its X event reader
  // ("QXcbEventQueue") and its Wayland event threads ("WaylandEventThread",
  // cut to the kernel's 15 characters).
  static std::vector<pid_t> DisplayEventThreads(const std::string& taskRoot = "/proc/self/task");

 private:
  void AskForLimits();
  void LimitsCame();
  void AskForGameThreads();
  void AskForRealtime(pid_t thread);
  static void PutBackToNormal(pid_t thread);

  QDBusConnection bus_;
  int timeoutMs_;
  pid_t gameThread_;
  // RealtimeKit's limits, 0 until they have come.
  int maxPriority_ = 0;
  bool rtTimeLimited_ = false;
  bool playing_ = false;
  std::vector<pid_t> askedFor_;
};

}  // namespace talvex
