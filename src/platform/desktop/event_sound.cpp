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
// then is taken as over, so that a lost report cannot swallow later keys.
constexpr auto SoundLimit = 1s;

void SetIfGiven(ca_proplist* list, const char* key, const std::string& value) {
  if (!value.empty()) ca_proplist_sets(list, key, value.c_str());
}

}  // namespace

struct EventSound::Shared {
  Shared(Options o, FallbackBell f) : options(std::move(o)), fallbackBell(std::move(f)) {}

  const Options options;
  const FallbackBell fallbackBell;

  std::mutex mutex;
  std::condition_variable wake;     // the worker: a request, or the end
  std::condition_variable stopped;  // the destructor: the worker is done
  bool stopping = false;
  bool workerDone = false;
  bool requested = false;
  Clock::time_point requestedAt;               // of the request waiting for the worker
  std::optional<Clock::time_point> busySince;  // the worker is inside libcanberra
  uint32_t soundId = 0;                        // the sound under way, 0 for none
  Clock::time_point soundRequested;            // by the key it is for
  Clock::time_point playingUntil;              // after which it is taken as over
  Clock::time_point unavailableUntil;
  bool reopen = false;  // a failure: the context is made anew

  // Only the worker touches these.
  ca_context* context = nullptr;
  ca_proplist* sound = nullptr;
  uint32_t lastId = 0;

  void Work();
  int OpenContext();
  int StartSound(uint32_t id);
  void CloseContext();
  void RingFallbackBell();
  void Failed(Clock::time_point keyPressed);
  static void Finished(ca_context* context, uint32_t id, int error, void* self);
};

EventSound::EventSound(Options options, FallbackBell fallbackBell)
    : shared_(std::make_shared<Shared>(std::move(options), std::move(fallbackBell))) {
  // Started here rather than by the first sound in the middle of a game; it
  // connects to nothing before that sound.
  try {
    worker_ = std::thread([shared = shared_] { shared->Work(); });
  } catch (const std::system_error&) {
    const std::lock_guard lock(shared_->mutex);
    shared_->unavailableUntil = Clock::time_point::max();  // no thread: the bell for good
  }
}

EventSound::~EventSound() {
  Shared& shared = *shared_;
  std::unique_lock lock(shared.mutex);
  shared.stopping = true;
  shared.wake.notify_one();
  if (!worker_.joinable()) return;
  const bool done =
      shared.stopped.wait_for(lock, FeedbackWithin, [&] { return shared.workerDone; });
  lock.unlock();
  if (done) {
    worker_.join();
  } else {
    worker_.detach();  // stuck in the sound server; it holds its own share
  }
}

void EventSound::Play() {
  Shared& shared = *shared_;
  {
    const std::lock_guard lock(shared.mutex);
    const auto now = Clock::now();
    const bool stuck = shared.busySince && now - *shared.busySince > FeedbackWithin;
    if (now < shared.unavailableUntil || stuck) {
      shared.RingFallbackBell();
      return;
    }
    const bool underWay =
        shared.requested || shared.busySince || (shared.soundId != 0 && now < shared.playingUntil);
    if (underWay) return;
    shared.requested = true;
    shared.requestedAt = now;
  }
  shared.wake.notify_one();
}

void EventSound::Shared::Work() {
  pthread_setname_np(pthread_self(), "event-sound");
  std::unique_lock lock(mutex);
  for (;;) {
    wake.wait(lock, [this] { return stopping || requested; });
    if (stopping) break;
    requested = false;
    const bool reopenNow = std::exchange(reopen, false);
    lastId = lastId % std::numeric_limits<uint32_t>::max() + 1;  // skips 0, which means none
    const uint32_t id = lastId;
    // Marked before the call: the sound may end, and report it, before the
    // call returns.
    soundId = id;
    soundRequested = requestedAt;
    busySince = Clock::now();
    playingUntil = *busySince + SoundLimit;
    lock.unlock();
    // The context is closed here rather than where the failure was reported:
    // a finish callback runs on libcanberra's own thread, which closing joins.
    if (reopenNow) CloseContext();
    int error = context != nullptr ? CA_SUCCESS : OpenContext();
    if (error == CA_SUCCESS) error = StartSound(id);
    lock.lock();
    busySince.reset();
    if (stopping) break;
    if (error != CA_SUCCESS) {
      if (soundId == id) soundId = 0;
      Failed(soundRequested);
    }
  }
  lock.unlock();
  CloseContext();
  lock.lock();
  workerDone = true;
  stopped.notify_all();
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

// Under the lock: the destructor sets stopping under it, so no bell rings
// once the owner has begun to go.
void EventSound::Shared::RingFallbackBell() {
  if (!stopping && fallbackBell) fallbackBell();
}

// Under the lock. The bell stands in for the failed sound only while its
// key's feedback is still due: one long after the key would only puzzle.
void EventSound::Shared::Failed(Clock::time_point keyPressed) {
  const auto now = Clock::now();
  unavailableUntil = now + options.RetryAfter;
  reopen = true;
  if (now - keyPressed < FeedbackWithin) RingFallbackBell();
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
  if (failed) shared->Failed(shared->soundRequested);
}

}  // namespace talvex
