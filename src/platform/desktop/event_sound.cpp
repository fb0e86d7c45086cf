#include "platform/desktop/event_sound.h"

#include <canberra.h>
#include <pthread.h>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/desktop/sound_settings.h"

namespace talvex {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Longer than any bell of a theme. A sound whose end has not been reported by
// then is taken as over, so that a lost report cannot silence later sounds.
constexpr auto SoundLimit = 1s;

// How long closing waits for a sound thread that may be stuck in the sound
// server.
constexpr auto StopPatience = 250ms;

void SetIfGiven(ca_proplist* list, const char* key, const std::string& value) {
  if (!value.empty()) ca_proplist_sets(list, key, value.c_str());
}

}  // namespace

struct EventSound::Shared {
  Shared(Options o, Fallback f) : options(std::move(o)), fallback(std::move(f)) {}

  const Options options;
  const Fallback fallback;

  std::mutex mutex;
  std::condition_variable wakeWorker;
  std::condition_variable wakeWatchdog;
  std::condition_variable workerStopped;
  bool stopping = false;
  bool workerDone = false;
  // A request that has neither started a sound nor been dropped, and the time
  // by which it must have started.
  std::optional<Clock::time_point> pendingDeadline;
  bool pendingTaken = false;  // the worker is on it
  bool workerBusy = false;    // the worker is inside libcanberra
  uint32_t soundId = 0;       // the sound under way, 0 for none
  Clock::time_point soundRequested;
  Clock::time_point soundLimit;  // after which its end is taken as missed
  Clock::time_point unavailableUntil;
  bool reopen = false;  // a failure: the context is made anew

  // Only the worker touches these.
  ca_context* context = nullptr;
  ca_proplist* sound = nullptr;
  uint32_t lastId = 0;

  void Work();
  void Watch();
  int PrepareToPlay();
  int OpenContext();
  int CheckServerAnswers() const;
  int StartSound(uint32_t id);
  void CloseContext();
  void CallFallback();
  void Failed(bool feedbackDue);
  static void Finished(ca_context* context, uint32_t id, int error, void* self);
};

EventSound::EventSound(Options options, Fallback fallback)
    : shared_(std::make_shared<Shared>(std::move(options), std::move(fallback))) {
  // Started here rather than by the first sound in the middle of a game. They
  // connect to nothing before that sound.
  try {
    worker_ = std::thread([shared = shared_] { shared->Work(); });
    watchdog_ = std::thread([shared = shared_] { shared->Watch(); });
  } catch (const std::system_error&) {
    const std::lock_guard lock(shared_->mutex);
    shared_->unavailableUntil =
        Clock::time_point::max();  // no threads, no sound: the bell for good
  }
}

EventSound::~EventSound() {
  Shared& shared = *shared_;
  {
    const std::lock_guard lock(shared.mutex);
    shared.stopping = true;
  }
  shared.wakeWorker.notify_one();
  shared.wakeWatchdog.notify_one();
  if (watchdog_.joinable()) watchdog_.join();
  if (!worker_.joinable()) return;
  std::unique_lock lock(shared.mutex);
  const bool stopped =
      shared.workerStopped.wait_for(lock, StopPatience, [&] { return shared.workerDone; });
  lock.unlock();
  if (stopped) {
    worker_.join();
  } else {
    worker_.detach();  // it holds its own share of what it touches
  }
}

bool EventSound::Play() {
  Shared& shared = *shared_;
  const auto now = Clock::now();
  {
    const std::lock_guard lock(shared.mutex);
    if (now < shared.unavailableUntil) return false;
    if (shared.pendingDeadline) return true;
    if (shared.soundId != 0 && now < shared.soundLimit) return true;
    // Still inside a call for a sound that was dropped: the server has not
    // answered since.
    if (shared.workerBusy) return false;
    shared.pendingDeadline = now + FeedbackWithin;
    shared.pendingTaken = false;
  }
  shared.wakeWorker.notify_one();
  shared.wakeWatchdog.notify_one();
  return true;
}

void EventSound::Shared::Work() {
  pthread_setname_np(pthread_self(), "event-sound");
  std::unique_lock lock(mutex);
  for (;;) {
    wakeWorker.wait(lock, [this] { return stopping || (pendingDeadline && !pendingTaken); });
    if (stopping) break;
    pendingTaken = true;
    const bool reopenNow = std::exchange(reopen, false);
    workerBusy = true;
    lock.unlock();
    // The context is closed here rather than where the failure was reported:
    // a finish callback runs on libcanberra's own thread, which closing joins.
    if (reopenNow) CloseContext();
    const int ready = PrepareToPlay();
    lock.lock();
    workerBusy = false;
    if (stopping) break;
    if (ready != CA_SUCCESS) {
      Failed(false);  // a request still due gets the fallback
      continue;
    }
    if (!pendingDeadline) continue;  // dropped: the server answered too late
    const auto deadline = *pendingDeadline;
    if (Clock::now() >= deadline) {
      pendingDeadline.reset();
      CallFallback();
      continue;
    }
    soundRequested = deadline - FeedbackWithin;
    lastId = lastId % std::numeric_limits<uint32_t>::max() + 1;  // skips 0, which means none
    const uint32_t id = lastId;
    // Marked before the call: the sound may end, and report it, before the
    // call returns.
    soundId = id;
    soundLimit = Clock::now() + SoundLimit;
    workerBusy = true;
    lock.unlock();
    // The request stays due meanwhile: the first play decodes and uploads
    // the sound, and a server that stops now holds the call; the watchdog
    // still rings the fallback on time.
    const int error = StartSound(id);
    lock.lock();
    workerBusy = false;
    if (error != CA_SUCCESS) {
      if (soundId == id) soundId = 0;
      Failed(false);
    } else if (pendingDeadline == deadline) {
      pendingDeadline.reset();  // started in time
    }
  }
  lock.unlock();
  CloseContext();
  lock.lock();
  workerDone = true;
  workerStopped.notify_all();
}

void EventSound::Shared::Watch() {
  std::unique_lock lock(mutex);
  for (;;) {
    wakeWatchdog.wait(lock, [this] { return stopping || pendingDeadline; });
    if (stopping || !pendingDeadline) return;
    const auto deadline = *pendingDeadline;
    const bool decided = wakeWatchdog.wait_until(lock, deadline, [&] {
      return stopping || pendingDeadline != deadline;  // started, failed or replaced
    });
    if (decided) continue;
    // The worker has not got the sound going in time: whatever it waits for,
    // the sound is dropped, and the fallback rings now. Later keys are not to
    // join a sound that is stuck on its way.
    pendingDeadline.reset();
    soundId = 0;
    CallFallback();
  }
}

int EventSound::Shared::PrepareToPlay() {
  if (context == nullptr) return OpenContext();  // opening proves that the server answers
  return CheckServerAnswers();
}

int EventSound::Shared::OpenContext() {
  const DesktopSoundSettings settings = ReadDesktopSoundSettings(options.X11Display);
  if (!settings.EventSounds) return CA_ERROR_DISABLED;  // the desktop's switch for them is off

  ca_proplist* props = nullptr;
  if (ca_proplist_create(&props) != CA_SUCCESS) return CA_ERROR_OOM;
  SetIfGiven(props, CA_PROP_APPLICATION_NAME, options.ApplicationName);
  SetIfGiven(props, CA_PROP_APPLICATION_ID, options.ApplicationId);
  SetIfGiven(props, CA_PROP_APPLICATION_ICON_NAME, options.IconName);
  ca_proplist_sets(props, CA_PROP_CANBERRA_XDG_THEME_NAME, settings.ThemeName.c_str());
  int error = ca_context_create(&context);
  if (error == CA_SUCCESS) error = ca_context_change_props_full(context, props);
  // Connecting to the sound server is what may take long.
  if (error == CA_SUCCESS) error = ca_context_open(context);
  ca_proplist_destroy(props);
  if (error != CA_SUCCESS) CloseContext();
  return error;
}

// A play request, once sent, cannot be taken back: a server that has stopped
// would play it whenever it goes on. libcanberra waits for the server only
// when it plays or connects, so a second, short-lived connection tells
// whether the server answers now, before the request is sent.
int EventSound::Shared::CheckServerAnswers() const {
  ca_context* probe = nullptr;
  int error = ca_context_create(&probe);
  if (error == CA_SUCCESS) error = ca_context_open(probe);
  if (probe != nullptr) ca_context_destroy(probe);
  return error;
}

int EventSound::Shared::StartSound(uint32_t id) {
  if (sound == nullptr) {
    if (ca_proplist_create(&sound) != CA_SUCCESS) return CA_ERROR_OOM;
    ca_proplist_sets(sound, CA_PROP_EVENT_ID, options.EventId.c_str());
    SetIfGiven(sound, CA_PROP_EVENT_DESCRIPTION, options.Description);
    // "event" puts the sound under the desktop's volume and mute for
    // system sounds rather than under the program's own stream volume.
    ca_proplist_sets(sound, CA_PROP_MEDIA_ROLE, "event");
    // Kept in the server's sample cache: every later bell is a single
    // request instead of decoding and streaming the file again.
    ca_proplist_sets(sound, CA_PROP_CANBERRA_CACHE_CONTROL, "permanent");
  }
  return ca_context_play_full(context, id, sound, &Shared::Finished, this);
}

void EventSound::Shared::CloseContext() {
  if (context != nullptr) ca_context_destroy(context);  // reports what is under way as destroyed
  context = nullptr;
  if (sound != nullptr) ca_proplist_destroy(sound);
  sound = nullptr;
}

// Under the lock: the destructor sets stopping under it, so no fallback runs
// once the owner has begun to go.
void EventSound::Shared::CallFallback() {
  if (!stopping && fallback) fallback();
}

// Under the lock. A request still waiting for its sound gets the fallback,
// as does the sound that failed where its key's feedback is still due.
void EventSound::Shared::Failed(bool feedbackDue) {
  unavailableUntil = Clock::now() + options.RetryAfter;
  reopen = true;
  const bool requestDue = pendingDeadline.has_value();
  pendingDeadline.reset();
  if (feedbackDue || requestDue) CallFallback();
}

void EventSound::Shared::Finished(ca_context* /*context*/, uint32_t id, int error, void* self) {
  auto* shared = static_cast<Shared*>(self);
  // Sounds cut short by closing the context are no failure to make up for.
  const bool failed =
      error != CA_SUCCESS && error != CA_ERROR_CANCELED && error != CA_ERROR_DESTROYED;
  const std::lock_guard lock(shared->mutex);
  // The report of a sound already taken as over speaks for no key now.
  if (shared->soundId != id) return;
  shared->soundId = 0;
  if (failed) shared->Failed(Clock::now() - shared->soundRequested < FeedbackWithin);
}

}  // namespace talvex
