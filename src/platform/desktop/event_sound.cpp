#include "platform/desktop/event_sound.h"

#include <canberra.h>
#include <pthread.h>
#include <sched.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/desktop/canberra_calls.h"

namespace talvex {

namespace {

using namespace std::chrono_literals;

// After a failure the caller rings its own bell for this long, without a
// hand-over; then one request tries the sound again, so that a sound server
// started later, or back from a restart, is found.
constexpr auto RetryAfter = 10s;

// Longer than any bell of a theme. A sound whose end has not been reported by
// then is taken as over, so that a lost report cannot silence later sounds.
constexpr auto SoundLimit = 1s;

// A call into libcanberra that takes longer than this waits on a sound server
// that does not answer; the caller's own bell stands in meanwhile.
constexpr auto StuckAfter = 1s;

// Theme and event names are short; this bounds what a broken settings manager
// could make the sound thread read.
constexpr uint32_t MaxXSettingsBytes = 1 << 20;

class ByteReader {
 public:
  ByteReader(std::span<const uint8_t> data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

  bool Skip(size_t count) {
    if (data_.size() - pos_ < count) return false;
    pos_ += count;
    return true;
  }

  std::optional<uint32_t> Read(size_t width) {
    if (data_.size() - pos_ < width) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      const size_t at = bigEndian_ ? i : width - 1 - i;
      value = (value << 8) | data_[pos_ + at];
    }
    pos_ += width;
    return value;
  }

  // A string of the given length, padded to a multiple of four bytes.
  std::optional<std::string> ReadPadded(size_t length) {
    if (data_.size() - pos_ < length) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data_.data() + pos_), length);
    if (!Skip(length + (4 - length % 4) % 4)) return std::nullopt;
    return text;
  }

 private:
  std::span<const uint8_t> data_;
  bool bigEndian_;
  size_t pos_ = 0;
};

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> FileText(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// GTK's own order: the user's file, then each configuration directory, then
// the system-wide one.
std::vector<std::string> GtkSettingsFiles() {
  std::vector<std::string> files;
  const std::string home = EnvOr("HOME", "");
  const std::string configHome = EnvOr("XDG_CONFIG_HOME", home.empty() ? "" : home + "/.config");
  if (!configHome.empty()) files.push_back(configHome + "/gtk-3.0/settings.ini");
  std::stringstream dirs(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"));
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty()) files.push_back(dir + "/gtk-3.0/settings.ini");
  }
  files.emplace_back("/etc/gtk-3.0/settings.ini");
  return files;
}

XSettingsSoundValues ReadXSettings(const std::string& display) {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closer(connection,
                                                                            &xcb_disconnect);
  if (xcb_connection_has_error(connection) != 0) return {};

  const std::string selectionName = "_XSETTINGS_S" + std::to_string(screen);
  const std::string propertyName = "_XSETTINGS_SETTINGS";
  // only_if_exists: without a settings manager the atoms need not exist, and
  // asking must not create them.
  const auto selectionCookie = xcb_intern_atom(
      connection, 1, static_cast<uint16_t>(selectionName.size()), selectionName.c_str());
  const auto propertyCookie = xcb_intern_atom(
      connection, 1, static_cast<uint16_t>(propertyName.size()), propertyName.c_str());
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> selection(
      xcb_intern_atom_reply(connection, selectionCookie, nullptr), &std::free);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> property(
      xcb_intern_atom_reply(connection, propertyCookie, nullptr), &std::free);
  if (!selection || !property || selection->atom == XCB_ATOM_NONE ||
      property->atom == XCB_ATOM_NONE) {
    return {};
  }

  const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(connection,
                                    xcb_get_selection_owner(connection, selection->atom), nullptr),
      &std::free);
  if (!owner || owner->owner == XCB_WINDOW_NONE) return {};

  // The owner may go away between the two requests; the reply is then an
  // error and reads as no settings.
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> value(
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, owner->owner, property->atom,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, MaxXSettingsBytes / 4),
                             nullptr),
      &std::free);
  if (!value || value->format != 8) return {};
  const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(value.get()));
  const auto length = static_cast<size_t>(xcb_get_property_value_length(value.get()));
  return ParseXSettings({bytes, length}).value_or(XSettingsSoundValues{});
}

void SetIfGiven(const CanberraCalls& ca, ca_proplist* list, const char* key,
                const std::string& value) {
  if (!value.empty()) ca.ProplistSets(list, key, value.c_str());
}

}  // namespace

std::optional<XSettingsSoundValues> ParseXSettings(std::span<const uint8_t> data) {
  // The types of XSETTINGS values.
  constexpr uint32_t Integer = 0;
  constexpr uint32_t String = 1;
  constexpr uint32_t Color = 2;
  if (data.empty()) return std::nullopt;
  ByteReader reader(data, data[0] != 0);  // byte 0 is the byte order: 0 LSB first, 1 MSB first
  if (!reader.Skip(4) || !reader.Read(4)) return std::nullopt;  // order, padding, serial
  const auto count = reader.Read(4);
  if (!count) return std::nullopt;

  XSettingsSoundValues values;
  for (uint32_t i = 0; i < *count; ++i) {
    const auto type = reader.Read(1);
    if (!type || !reader.Skip(1)) return std::nullopt;
    const auto nameLength = reader.Read(2);
    if (!nameLength) return std::nullopt;
    const auto name = reader.ReadPadded(*nameLength);
    if (!name || !reader.Read(4)) return std::nullopt;  // the name, the last-change serial
    if (*type == Integer) {
      const auto number = reader.Read(4);
      if (!number) return std::nullopt;
      if (*name == "Net/EnableEventSounds") values.EventSounds = *number != 0;
    } else if (*type == String) {
      const auto textLength = reader.Read(4);
      if (!textLength) return std::nullopt;
      auto text = reader.ReadPadded(*textLength);
      if (!text) return std::nullopt;
      if (*name == "Net/SoundThemeName" && !text->empty()) values.ThemeName = std::move(*text);
    } else if (*type == Color) {
      if (!reader.Skip(8)) return std::nullopt;
    } else {
      return std::nullopt;  // the size of an unknown type is unknown: nothing after it can be read
    }
  }
  return values;
}

XSettingsSoundValues ParseGtkSettingsIni(std::string_view text) {
  XSettingsSoundValues values;
  bool inSettings = false;
  std::stringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    const std::string trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    if (trimmed.front() == '[') {
      inSettings = trimmed == "[Settings]";
      continue;
    }
    const auto equals = trimmed.find('=');
    if (!inSettings || equals == std::string::npos) continue;
    const std::string key = Trimmed(std::string_view(trimmed).substr(0, equals));
    const std::string value = Trimmed(std::string_view(trimmed).substr(equals + 1));
    if (key == "gtk-sound-theme-name" && !value.empty()) values.ThemeName = value;
    if (key == "gtk-enable-event-sounds") {
      if (value == "true" || value == "1") values.EventSounds = true;
      if (value == "false" || value == "0") values.EventSounds = false;
    }
  }
  return values;
}

DesktopSoundSettings ReadDesktopSoundSettings(const std::string& x11Display) {
  // A running settings manager is what the desktop says now; the files are
  // what it said when it last wrote them, and are all there is on Wayland.
  XSettingsSoundValues found =
      x11Display.empty() ? XSettingsSoundValues{} : ReadXSettings(x11Display);
  for (const std::string& path : GtkSettingsFiles()) {
    if (found.ThemeName && found.EventSounds) break;
    const auto text = FileText(path);
    if (!text) continue;
    XSettingsSoundValues file = ParseGtkSettingsIni(*text);
    if (!found.ThemeName) found.ThemeName = std::move(file.ThemeName);
    if (!found.EventSounds) found.EventSounds = file.EventSounds;
  }
  DesktopSoundSettings settings;
  if (found.ThemeName) settings.ThemeName = *found.ThemeName;
  if (found.EventSounds) settings.EventSounds = *found.EventSounds;
  return settings;
}

EventSound::EventSound(Options options, FailureHandler onFailure)
    : options_(std::move(options)), onFailure_(std::move(onFailure)) {
  // Started here, where a tenth of a millisecond is lost in start-up, rather
  // than by the first sound in the middle of a game. It connects to nothing
  // before that sound.
  try {
    worker_ = std::thread(&EventSound::Run, this);
  } catch (const std::system_error&) {
    unavailableUntil_ = Clock::time_point::max();  // no thread, no sound: the bell for good
  }
}

EventSound::~EventSound() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (worker_.joinable()) worker_.join();
}

bool EventSound::Play() {
  const auto now = Clock::now();
  {
    const std::lock_guard lock(mutex_);
    if (now < unavailableUntil_) return false;
    if (inCall_) return now - callStart_ < StuckAfter;
    if (requested_ || (soundId_ != 0 && now < soundLimit_)) return true;
    requested_ = true;
  }
  wake_.notify_one();
  return true;
}

void EventSound::Run() {
  pthread_setname_np(pthread_self(), "event-sound");
  // Woken by Play(), a thread of the normal class would take the caller's
  // core at once (it has slept, so the scheduler favours it) and bill the
  // caller for its work. A batch thread gets the same share of the processor
  // but never preempts on wake-up; libpulse's thread, started from this one,
  // inherits that.
  const sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || requested_; });
    if (stopping_) break;
    requested_ = false;
    lastId_ = lastId_ % std::numeric_limits<uint32_t>::max() + 1;  // skips 0, which means none
    const uint32_t id = lastId_;
    const bool reopen = std::exchange(reopen_, false);
    // Marked before the call: the sound may end, and report it, before the
    // call returns.
    soundId_ = id;
    callStart_ = Clock::now();
    soundLimit_ = callStart_ + SoundLimit;
    inCall_ = true;
    lock.unlock();
    // The context is closed here rather than where the failure was reported:
    // a finish callback runs on libcanberra's own thread, which closing joins.
    if (reopen) CloseContext();
    const int error = StartSound(id);
    lock.lock();
    inCall_ = false;
    if (error != CA_SUCCESS) {
      if (soundId_ == id) soundId_ = 0;
      Failed(lock);
    }
  }
  lock.unlock();
  CloseContext();
}

int EventSound::StartSound(uint32_t id) {
  if (context_ == nullptr) {
    const DesktopSoundSettings settings = ReadDesktopSoundSettings(options_.X11Display);
    if (!settings.EventSounds) return CA_ERROR_DISABLED;  // the desktop's switch for them is off
    ca_ = LoadCanberra();                                 // loads it at the first call only
    if (ca_ == nullptr) return CA_ERROR_NOTAVAILABLE;

    ca_proplist* props = nullptr;
    if (ca_->ProplistCreate(&props) != CA_SUCCESS) return CA_ERROR_OOM;
    SetIfGiven(*ca_, props, CA_PROP_APPLICATION_NAME, options_.ApplicationName);
    SetIfGiven(*ca_, props, CA_PROP_APPLICATION_ID, options_.ApplicationId);
    SetIfGiven(*ca_, props, CA_PROP_APPLICATION_ICON_NAME, options_.IconName);
    ca_->ProplistSets(props, CA_PROP_CANBERRA_XDG_THEME_NAME, settings.ThemeName.c_str());
    int error = ca_->ContextCreate(&context_);
    if (error == CA_SUCCESS) error = ca_->ContextChangeProps(context_, props);
    // Connecting to the sound server is what may take long.
    if (error == CA_SUCCESS) error = ca_->ContextOpen(context_);
    ca_->ProplistDestroy(props);
    if (error != CA_SUCCESS) {
      CloseContext();
      return error;
    }
  }
  if (sound_ == nullptr) {
    if (ca_->ProplistCreate(&sound_) != CA_SUCCESS) return CA_ERROR_OOM;
    ca_->ProplistSets(sound_, CA_PROP_EVENT_ID, options_.EventId.c_str());
    SetIfGiven(*ca_, sound_, CA_PROP_EVENT_DESCRIPTION, options_.Description);
    // "event" puts the sound under the desktop's volume and mute for
    // system sounds rather than under the program's own stream volume.
    ca_->ProplistSets(sound_, CA_PROP_MEDIA_ROLE, "event");
    // Kept in the server's sample cache: every later bell is a single
    // request instead of decoding and streaming the file again.
    ca_->ProplistSets(sound_, CA_PROP_CANBERRA_CACHE_CONTROL, "permanent");
  }
  return ca_->ContextPlay(context_, id, sound_, &EventSound::Finished, this);
}

void EventSound::CloseContext() {
  // Both exist only once the library is loaded.
  if (context_ != nullptr) ca_->ContextDestroy(context_);  // reports what is under way as destroyed
  context_ = nullptr;
  if (sound_ != nullptr) ca_->ProplistDestroy(sound_);
  sound_ = nullptr;
}

void EventSound::Failed(std::unique_lock<std::mutex>& lock) {
  unavailableUntil_ = Clock::now() + RetryAfter;
  reopen_ = true;
  if (stopping_) return;
  lock.unlock();
  if (onFailure_) onFailure_();
  lock.lock();
}

void EventSound::Finished(ca_context* /*context*/, uint32_t id, int error, void* self) {
  auto* sound = static_cast<EventSound*>(self);
  // Sounds cut short by closing the context are no failure to make up for.
  const bool failed =
      error != CA_SUCCESS && error != CA_ERROR_CANCELED && error != CA_ERROR_DESTROYED;
  std::unique_lock lock(sound->mutex_);
  if (sound->soundId_ == id) sound->soundId_ = 0;
  if (failed) sound->Failed(lock);
}

}  // namespace talvex
