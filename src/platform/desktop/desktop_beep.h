#pragma once

#include "platform/desktop/display_bell.h"
#include "platform/desktop/event_sound.h"

namespace talvex {

// The desktop's beep: the bell sound of the desktop's sound theme, with the
// display's own bell where that cannot play. Create it on the UI thread once
// the application object exists and its name and desktop file are set, as
// the sound server is told whose sound it plays.
class DesktopBeep final {
 public:
  // fallbackBell replaces the display's bell, for tests; it may be called on
  // any thread.
  explicit DesktopBeep(EventSound::FallbackBell fallbackBell = {});

  // Returns at once (EventSound::Play).
  void Play() { themeSound_.Play(); }

 private:
  DisplayBell displayBell_;
  // Declared last, so that its thread, which may ring the display's bell,
  // has stopped before anything else goes.
  EventSound themeSound_;
};

}  // namespace talvex
