#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace talvex {

// Plays one event sound of the desktop's sound theme through libcanberra on a
// thread of its own, so that the sound server never holds up the caller.
// Where the sound cannot play, the fallback bell rings instead. Sounds do not
// pile up: a request while one is on its way or playing joins it.
class EventSound {
 public:
  // A key's feedback is due within 300 ms of the press, the longest a player
  // waits before it seems lost; the key itself takes a few milliseconds to
  // arrive, and the bell to sound. A sound thread that has been inside the
  // sound server for longer is taken as stuck.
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
    // After a failure only the fallback bell rings for this long; then a
    // request tries the sound again, so that a sound server started later,
    // or back from a restart, is found.
    std::chrono::milliseconds RetryAfter{10'000};
  };

  // Rings the stand-in for a sound that cannot play: in Play() itself, or on
  // one of the sound's threads for a sound that failed. It must be safe on
  // any thread, and it is never called once the destructor has begun.
  using FallbackBell = std::function<void()>;

  EventSound(Options options, FallbackBell fallbackBell);
  // Waits for the sound thread at most FeedbackWithin: one stuck in the sound
  // server is left behind, and touches nothing of its owner's.
  ~EventSound();
  EventSound(const EventSound&) = delete;
  EventSound& operator=(const EventSound&) = delete;

  // Returns at once: the sound is on its way, joins the one under way, or
  // the fallback bell has rung (no sound server, sounds switched off, a
  // recent failure, or a sound thread stuck in the server).
  void Play();

  struct Shared;

 private:
  // Shared with the thread, so that a thread left behind still has what it
  // touches.
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace talvex
