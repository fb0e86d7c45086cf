#include "platform/desktop/sound_settings.h"

#include <xcb/xcb.h>

#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/desktop/xcb_reply.h"

namespace talvex {

namespace {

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

// A connection of its own rather than Qt's: the sound thread may outlive the
// application object when a stuck sound server keeps it from stopping.
SoundSettingValues ReadXSettings(const std::string& display) {
  int screen = 0;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display.c_str(), &screen), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) != 0) return {};
  xcb_connection_t* const c = connection.get();

  const std::string selectionName = "_XSETTINGS_S" + std::to_string(screen);
  const std::string propertyName = "_XSETTINGS_SETTINGS";
  // only_if_exists: without a settings manager the atoms need not exist, and
  // asking must not create them.
  const auto selectionCookie =
      xcb_intern_atom(c, 1, static_cast<uint16_t>(selectionName.size()), selectionName.c_str());
  const auto propertyCookie =
      xcb_intern_atom(c, 1, static_cast<uint16_t>(propertyName.size()), propertyName.c_str());
  const XcbReply<xcb_intern_atom_reply_t> selection(
      xcb_intern_atom_reply(c, selectionCookie, nullptr), &std::free);
  const XcbReply<xcb_intern_atom_reply_t> property(
      xcb_intern_atom_reply(c, propertyCookie, nullptr), &std::free);
  if (!selection || !property || selection->atom == XCB_ATOM_NONE ||
      property->atom == XCB_ATOM_NONE) {
    return {};
  }

  const XcbReply<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection->atom), nullptr),
      &std::free);
  if (!owner || owner->owner == XCB_WINDOW_NONE) return {};

  // The owner may go away between the two requests; the reply is then an
  // error and reads as no settings.
  const XcbReply<xcb_get_property_reply_t> value(
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, owner->owner, property->atom,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, MaxXSettingsBytes / 4),
                             nullptr),
      &std::free);
  if (!value || value->format != 8) return {};
  const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(value.get()));
  const auto length = static_cast<size_t>(xcb_get_property_value_length(value.get()));
  return ParseXSettings({bytes, length}).value_or(SoundSettingValues{});
}

}  // namespace

std::optional<SoundSettingValues> ParseXSettings(std::span<const uint8_t> data) {
  // The types of XSETTINGS values.
  constexpr uint32_t Integer = 0;
  constexpr uint32_t String = 1;
  constexpr uint32_t Color = 2;
  if (data.empty()) return std::nullopt;
  ByteReader reader(data, data[0] != 0);  // byte 0 is the byte order: 0 LSB first, 1 MSB first
  if (!reader.Skip(4) || !reader.Read(4)) return std::nullopt;  // order, padding, serial
  const auto count = reader.Read(4);
  if (!count) return std::nullopt;

  SoundSettingValues values;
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

SoundSettingValues ReadGtkSettingsIni(const std::string& path) {
  const QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
  SoundSettingValues values;
  const QString theme = ini.value(QStringLiteral("Settings/gtk-sound-theme-name")).toString();
  if (!theme.isEmpty()) values.ThemeName = theme.toStdString();
  // GTK's key files spell booleans as true/false or 1/0.
  const QString enabled = ini.value(QStringLiteral("Settings/gtk-enable-event-sounds")).toString();
  if (enabled == QLatin1String("true") || enabled == QLatin1String("1")) values.EventSounds = true;
  if (enabled == QLatin1String("false") || enabled == QLatin1String("0"))
    values.EventSounds = false;
  return values;
}

std::vector<std::string> GtkSettingsFiles() {
  // $XDG_CONFIG_HOME (or ~/.config), then each of $XDG_CONFIG_DIRS.
  const QStringList folders =
      QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  std::vector<std::string> files;
  std::ranges::transform(folders, std::back_inserter(files), [](const QString& folder) {
    return folder.toStdString() + "/gtk-3.0/settings.ini";
  });
  files.emplace_back("/etc/gtk-3.0/settings.ini");
  return files;
}

DesktopSoundSettings ReadDesktopSoundSettings(const std::string& x11Display) {
  // A running settings manager is what the desktop says now; the files are
  // what it said when it last wrote them, and are all there is on Wayland.
  SoundSettingValues found = x11Display.empty() ? SoundSettingValues{} : ReadXSettings(x11Display);
  for (const std::string& path : GtkSettingsFiles()) {
    if (found.ThemeName && found.EventSounds) break;
    SoundSettingValues file = ReadGtkSettingsIni(path);
    if (!found.ThemeName) found.ThemeName = std::move(file.ThemeName);
    if (!found.EventSounds) found.EventSounds = file.EventSounds;
  }
  DesktopSoundSettings settings;
  if (found.ThemeName) settings.ThemeName = *found.ThemeName;
  if (found.EventSounds) settings.EventSounds = *found.EventSounds;
  return settings;
}

}  // namespace talvex
