#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace talvex {

// What the desktop says about event sounds, as GTK programs see it.
struct DesktopSoundSettings {
  std::string ThemeName = "freedesktop";  // the theme every other one falls back to
  bool EventSounds = true;
};

// The two values above as one source gives them; fields it does not carry
// stay unset.
struct SoundSettingValues {
  std::optional<std::string> ThemeName;
  std::optional<bool> EventSounds;
};

// The values from the contents of an XSETTINGS property (_XSETTINGS_SETTINGS
// on the owner of _XSETTINGS_Sn); nullopt means the data is malformed.
std::optional<SoundSettingValues> ParseXSettings(std::span<const uint8_t> data);

// The values from one of GTK's settings.ini files; a missing file gives none.
SoundSettingValues ReadGtkSettingsIni(const std::string& path);

// GTK's settings files in the order GTK reads them: the user's, then each
// configuration folder's, then the system-wide one.
std::vector<std::string> GtkSettingsFiles();

// The settings from the desktop's XSETTINGS manager on x11Display, where one
// is given and runs one, and from GTK's files for what it leaves open. A few
// local reads and, on X11, a few round trips: meant for the sound thread, not
// for the UI thread.
DesktopSoundSettings ReadDesktopSoundSettings(const std::string& x11Display);

}  // namespace talvex
