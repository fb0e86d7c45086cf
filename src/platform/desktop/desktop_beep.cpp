/*
 * Gathers the application's identity into the options of an EventSound and gives it a bell to ring
 * when the sound cannot play.
 */
#include "platform/desktop/desktop_beep.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <utility>

namespace talvex {

namespace {

EventSound::Options SoundOptions() {
  EventSound::Options options;
  options.Description = "Wrong key";
  options.ApplicationName = QCoreApplication::applicationName().toStdString();
  options.ApplicationId = QGuiApplication::desktopFileName().toStdString();
  options.IconName = options.ApplicationId;
  // Elsewhere, connecting to $DISPLAY could start an X server on demand.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    options.X11Display = qEnvironmentVariable("DISPLAY").toStdString();
  }
  return options;
}

}  // namespace

// An empty fallbackBell selects the display's bell. That lambda holds this, and displayBell_ is
// declared first, so it exists before the sound thread starts.
DesktopBeep::DesktopBeep(EventSound::FallbackBell fallbackBell)
    : themeSound_(
          SoundOptions(),
          fallbackBell ? std::move(fallbackBell) : [this] { displayBell_.Ring(); }) {}

}  // namespace talvex
