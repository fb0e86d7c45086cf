// libFuzzer target: XSETTINGS data as any client may write it to the
// settings manager's window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/desktop/sound_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto values = talvex::ParseXSettings({data, size});
  // A theme name, when found, is never empty and never longer than the data.
  if (values && values->ThemeName &&
      (values->ThemeName->empty() || values->ThemeName->size() > size)) {
    std::abort();
  }
  return 0;
}
