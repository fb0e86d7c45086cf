#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace talvex {

// Plays one event sound of the desktop's sound theme through libcanberra on a
// thread of its own, so that the sound server (which can be slow, or stuck)
// never holds up the caller. A sound either starts within FeedbackWithin of
// its request or is dropped for good, and the fallback stands in for it:
// feedback that comes late is worse than none. Sounds do not pile up: a
// request while one is pending or playing joins it.
class EventSound {
 public:
  // A key's feedback is due within 300 ms of the press, the longest a player
  // waits before it seems lost; the key itself takes a few milliseconds to
  // arrive, and the bell to sound.
  static constexpr std::chrono::milliseconds FeedbackWithin{250};

  struct Options {
    std::string EventId = "bell-window-system";
    std::string Description;
    std::string ApplicationName;
    std::string ApplicationId;
    std::string IconName;
    // The X display whose XSETTINGS name the sound theme; empty where the
    // program does not run on X11, so that no X server is started on demand.
    std::string X11Display;
    // After a failure the caller rings its own bell for this long, without a
    // hand-over; then one request tries the sound again, so that a sound
    // server started later, or back from a restart, is found.
    std::chrono::milliseconds RetryAfter{10'000};
  };

  // Called on one of EventSound's threads, under its lock, for a sound that
  // Play() accepted and that failed or could not start in time. It must only
  // ring a bell that any thread may ring, or hand the bell to the caller's
  // thread, and it is never called once the destructor has begun.
  using Fallback = std::function<void()>;

  EventSound(Options options, Fallback fallback);
  // Waits for the sound thread only briefly: one stuck in the sound server is
  // left behind, and touches nothing of its owner's.
  ~EventSound();
  EventSound(const EventSound&) = delete;
  EventSound& operator=(const EventSound&) = delete;

  // Returns at once. False means the sound cannot be played now (no sound
  // server, no sound in the theme, sounds disabled, a recent failure, or a
  // sound server that has not answered): the caller rings its own bell. True
  // means the sound is on its way, or joined one pending or playing; should it
  // fail or miss its time after all, the fallback is called.
  bool Play();

  struct Shared;

 private:
  // Shared with the threads, so that a sound thread left behind still has
  // what it touches.
  std::shared_ptr<Shared> shared_;
  std::thread worker_;    // makes the libcanberra calls, which may block
  std::thread watchdog_;  // drops a sound that has not started in time
};

}  // namespace talvex
