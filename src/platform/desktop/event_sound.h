#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

struct ca_context;
struct ca_proplist;

namespace talvex {

struct CanberraCalls;

// What the desktop says about event sounds, as GTK programs see it.
struct DesktopSoundSettings {
  std::string ThemeName = "freedesktop";  // the theme every other one falls back to
  bool EventSounds = true;
};

// The two values above from the contents of an XSETTINGS property
// (_XSETTINGS_SETTINGS on the owner of _XSETTINGS_Sn). Fields the data does
// not carry stay unset; nullopt means the data is malformed.
struct XSettingsSoundValues {
  std::optional<std::string> ThemeName;
  std::optional<bool> EventSounds;
};
std::optional<XSettingsSoundValues> ParseXSettings(std::span<const uint8_t> data);

// The same two values from the text of a GTK settings.ini.
XSettingsSoundValues ParseGtkSettingsIni(std::string_view text);

// Reads the settings from the desktop's XSETTINGS manager on x11Display, where
// one is given and runs one, and from GTK's settings.ini files for what it
// leaves open. A few local reads and, on X11, three round trips: cheap enough
// for the sound thread, but not meant for the UI thread.
DesktopSoundSettings ReadDesktopSoundSettings(const std::string& x11Display);

// Plays one event sound of the desktop's sound theme through libcanberra on a
// thread of its own, so that connecting to the sound server (which can take
// long) never holds up the caller. Sounds do not pile up: a request while a
// sound is under way joins that sound.
class EventSound {
 public:
  struct Options {
    std::string EventId = "bell-window-system";
    std::string Description;
    std::string ApplicationName;
    std::string ApplicationId;
    std::string IconName;
    // The X display whose XSETTINGS name the sound theme; empty where the
    // program does not run on X11, so that no X server is started on demand.
    std::string X11Display;
  };

  // Called on a thread of EventSound's when a sound that Play() accepted
  // could not be played. It must only hand the fallback to the caller's own
  // thread, and is never called once the destructor has returned.
  using FailureHandler = std::function<void()>;

  EventSound(Options options, FailureHandler onFailure);
  ~EventSound();
  EventSound(const EventSound&) = delete;
  EventSound& operator=(const EventSound&) = delete;

  // Returns at once. False means the sound cannot be played (no sound server,
  // no sound in the theme, sounds disabled, or a recent failure): the caller
  // rings its own bell. True means the sound is on its way, or joined the one
  // under way; should it fail after all, onFailure is called.
  bool Play();

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  int StartSound(uint32_t id);
  void CloseContext();
  void Failed(std::unique_lock<std::mutex>& lock);
  static void Finished(ca_context* context, uint32_t id, int error, void* self);

  const Options options_;
  const FailureHandler onFailure_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool requested_ = false;
  bool stopping_ = false;
  bool inCall_ = false;           // the worker is inside libcanberra
  Clock::time_point callStart_;   // when it went in
  uint32_t soundId_ = 0;          // the sound under way, 0 for none
  Clock::time_point soundLimit_;  // after which its end is taken as missed
  Clock::time_point unavailableUntil_;
  bool reopen_ = false;  // a failure reported by the finish callback

  // Only the worker touches these, once it has started.
  const CanberraCalls* ca_ = nullptr;  // loaded at the first sound
  ca_context* context_ = nullptr;
  ca_proplist* sound_ = nullptr;
  uint32_t lastId_ = 0;

  std::thread worker_;
};

}  // namespace talvex
