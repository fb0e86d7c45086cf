// libFuzzer target: a GTK settings.ini of any contents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/desktop/sound_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto values = talvex::ParseGtkSettingsIni(text);
  // A theme name, when found, is a trimmed, non-empty part of one line.
  if (values.ThemeName) {
    const std::string& name = *values.ThemeName;
    if (name.empty() || name.find('\n') != std::string::npos || name.front() == ' ' ||
        name.back() == ' ' || text.find(name) == std::string_view::npos) {
      std::abort();
    }
  }
  return 0;
}
