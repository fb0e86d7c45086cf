#include "platform/desktop/sound_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>
#include <fstream>

namespace talvex {
namespace {

// XSETTINGS data as a settings manager writes it, in either byte order.
class XSettingsBytes {
 public:
  XSettingsBytes(bool bigEndian, uint32_t count) : bigEndian_(bigEndian) {
    Put(bigEndian ? 1 : 0, 1);
    Put(0, 3);      // unused
    Put(7, 4);      // serial
    Put(count, 4);  // the number of settings that follow
  }
  XSettingsBytes& Integer(const std::string& name, uint32_t value) {
    Head(0, name);
    Put(value, 4);
    return *this;
  }
  XSettingsBytes& String(const std::string& name, const std::string& text) {
    Head(1, name);
    Put(static_cast<uint32_t>(text.size()), 4);
    Padded(text);
    return *this;
  }
  XSettingsBytes& Color(const std::string& name) {
    Head(2, name);
    Put(0xFFFF0000, 4);
    Put(0x0000FFFF, 4);
    return *this;
  }
  XSettingsBytes& Type(uint8_t type, const std::string& name) {
    Head(type, name);
    Put(0, 4);
    return *this;
  }
  XSettingsBytes& Cut(size_t bytes) {
    data_.resize(data_.size() - bytes);
    return *this;
  }
  std::vector<uint8_t> Data() const { return data_; }

 private:
  void Put(uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
      const size_t shift = 8 * (bigEndian_ ? width - 1 - i : i);
      data_.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
    }
  }
  void Padded(const std::string& text) {
    data_.insert(data_.end(), text.begin(), text.end());
    data_.resize(data_.size() + (4 - text.size() % 4) % 4, 0);
  }
  void Head(uint8_t type, const std::string& name) {
    Put(type, 1);
    Put(0, 1);
    Put(static_cast<uint32_t>(name.size()), 2);
    Padded(name);
    Put(3, 4);  // last-change serial
  }
  bool bigEndian_;
  std::vector<uint8_t> data_;
};

struct XSettingsCase {
  const char* Name;
  std::vector<uint8_t> Data;
  bool Valid;
  std::optional<std::string> ThemeName;
  std::optional<bool> EventSounds;
  friend void PrintTo(const XSettingsCase& c, std::ostream* os) { *os << c.Name; }
};

class XSettingsTest : public ::testing::TestWithParam<XSettingsCase> {};

TEST_P(XSettingsTest, ReadsTheSoundValuesAndRejectsMalformedData) {
  const XSettingsCase& c = GetParam();
  const auto values = ParseXSettings(c.Data);
  ASSERT_EQ(values.has_value(), c.Valid);
  if (!values) return;
  EXPECT_EQ(values->ThemeName, c.ThemeName);
  EXPECT_EQ(values->EventSounds, c.EventSounds);
}

// Names of 7, 16, 18 and 21 bytes take 1, 0, 2 and 3 bytes of padding.
std::vector<uint8_t> Desktop(bool bigEndian) {
  return XSettingsBytes(bigEndian, 4)
      .Integer("Xft/DPI", 98304)
      .String("Gtk/KeyThemeName", "Emacs")
      .String("Net/SoundThemeName", "ocean")
      .Integer("Net/EnableEventSounds", 1)
      .Data();
}

INSTANTIATE_TEST_SUITE_P(
    Data, XSettingsTest,
    ::testing::Values(
        XSettingsCase{"LeastSignificantByteFirst", Desktop(false), true, "ocean", true},
        XSettingsCase{"MostSignificantByteFirst", Desktop(true), true, "ocean", true},
        XSettingsCase{"EventSoundsOff",
                      XSettingsBytes(false, 1).Integer("Net/EnableEventSounds", 0).Data(), true,
                      std::nullopt, false},
        XSettingsCase{"ColourSkipped",
                      XSettingsBytes(true, 2)
                          .Color("Gtk/ColorScheme")
                          .String("Net/SoundThemeName", "Yaru")
                          .Data(),
                      true, "Yaru", std::nullopt},
        XSettingsCase{"EmptyThemeNameIsNone",
                      XSettingsBytes(false, 1).String("Net/SoundThemeName", "").Data(), true,
                      std::nullopt, std::nullopt},
        XSettingsCase{"NoSettings", XSettingsBytes(false, 0).Data(), true, std::nullopt,
                      std::nullopt},
        XSettingsCase{"UnknownTypeEndsTheData",
                      XSettingsBytes(false, 2)
                          .Type(9, "Net/Other")
                          .Integer("Net/EnableEventSounds", 0)
                          .Data(),
                      false, std::nullopt, std::nullopt},
        XSettingsCase{"TruncatedName",
                      XSettingsBytes(false, 1).Integer("Net/EnableEventSounds", 0).Cut(20).Data(),
                      false, std::nullopt, std::nullopt},
        XSettingsCase{
            "TruncatedString",
            XSettingsBytes(true, 1).String("Net/SoundThemeName", "freedesktop").Cut(4).Data(),
            false, std::nullopt, std::nullopt},
        XSettingsCase{"FewerSettingsThanCounted",
                      XSettingsBytes(false, 3).Integer("Net/EnableEventSounds", 1).Data(), false,
                      std::nullopt, std::nullopt},
        XSettingsCase{"HeaderOnly", XSettingsBytes(false, 0).Cut(4).Data(), false, std::nullopt,
                      std::nullopt},
        XSettingsCase{"Empty", {}, false, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

struct IniCase {
  const char* Name;
  const char* Text;
  std::optional<std::string> ThemeName;
  std::optional<bool> EventSounds;
  friend void PrintTo(const IniCase& c, std::ostream* os) { *os << c.Name; }
};

// One settings.ini per case, read back from a file of the test's own.
class GtkSettingsIniTest : public ::testing::TestWithParam<IniCase> {
 protected:
  QTemporaryDir folder_;
};

TEST_P(GtkSettingsIniTest, ReadsTheSoundKeysOfTheSettingsGroup) {
  const std::string path = folder_.filePath("settings.ini").toStdString();
  std::ofstream(path, std::ios::binary) << GetParam().Text;
  const auto values = ReadGtkSettingsIni(path);
  EXPECT_EQ(values.ThemeName, GetParam().ThemeName);
  EXPECT_EQ(values.EventSounds, GetParam().EventSounds);
}

INSTANTIATE_TEST_SUITE_P(
    Snippets, GtkSettingsIniTest,
    ::testing::Values(
        IniCase{"BothKeys",
                "[Settings]\ngtk-sound-theme-name=ocean\ngtk-enable-event-sounds=false\n", "ocean",
                false},
        IniCase{"SpacesAndCarriageReturns",
                "  [Settings]\r\n gtk-sound-theme-name = Yaru \r\ngtk-enable-event-sounds = 1\r\n",
                "Yaru", true},
        IniCase{"CommentsSkipped",
                "[Settings]\n# gtk-sound-theme-name=ocean\n; gtk-enable-event-sounds=0\n",
                std::nullopt, std::nullopt},
        IniCase{"OtherGroupsIgnored",
                "gtk-sound-theme-name=before\n[Other]\ngtk-enable-event-sounds=0\n[Settings]\n"
                "gtk-sound-theme-name=inside\n[Later]\ngtk-sound-theme-name=after\n",
                "inside", std::nullopt},
        IniCase{"UnreadableSwitchLeftOpen", "[Settings]\ngtk-enable-event-sounds=maybe\n",
                std::nullopt, std::nullopt},
        IniCase{"EmptyThemeLeftOpen", "[Settings]\ngtk-sound-theme-name=\n", std::nullopt,
                std::nullopt},
        IniCase{"LineWithoutEquals", "[Settings]\ngtk-sound-theme-name\n", std::nullopt,
                std::nullopt},
        IniCase{"Nothing", "", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(GtkSettingsIniFileTest, AMissingFileGivesNothing) {
  const auto values = ReadGtkSettingsIni("/nonexistent/talvex-test/settings.ini");
  EXPECT_EQ(values.ThemeName, std::nullopt);
  EXPECT_EQ(values.EventSounds, std::nullopt);
}

// Sets an environment variable for one scope, and restores it after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value.c_str());
  }
  ~ScopedVariable() {
    if (wasSet_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool wasSet_;
  QByteArray old_;
};

class SettingsFileTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.filePath(name).toStdString(); }
  std::string Write(const char* name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }
  QTemporaryDir folder_;
};

TEST_F(SettingsFileTest, GtkFilesInGtksOrder) {
  const ScopedVariable home("XDG_CONFIG_HOME", folder_.path().toStdString());
  const ScopedVariable dirs("XDG_CONFIG_DIRS", "/opt/one:/opt/two");
  const auto files = GtkSettingsFiles();
  const std::vector<std::string> expected{
      Path("gtk-3.0/settings.ini"), "/opt/one/gtk-3.0/settings.ini",
      "/opt/two/gtk-3.0/settings.ini", "/etc/gtk-3.0/settings.ini"};
  EXPECT_EQ(files, expected);
}

// The files fill in what the earlier ones leave open, and a folder without
// one is passed over.
TEST_F(SettingsFileTest, DesktopSettingsFromTheFilesInTurn) {
  ASSERT_TRUE(QDir(folder_.path()).mkpath("user/gtk-3.0"));
  ASSERT_TRUE(QDir(folder_.path()).mkpath("system/gtk-3.0"));
  Write("user/gtk-3.0/settings.ini", "[Settings]\ngtk-enable-event-sounds=false\n");
  Write("system/gtk-3.0/settings.ini",
        "[Settings]\ngtk-enable-event-sounds=true\ngtk-sound-theme-name=ocean\n");
  const ScopedVariable home("XDG_CONFIG_HOME", Path("user"));
  const ScopedVariable dirs("XDG_CONFIG_DIRS", Path("empty") + ":" + Path("system"));
  const DesktopSoundSettings settings = ReadDesktopSoundSettings("");
  EXPECT_EQ(settings.ThemeName, "ocean");
  EXPECT_FALSE(settings.EventSounds);
}

}  // namespace
}  // namespace talvex
