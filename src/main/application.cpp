#include "main/application.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "build_info.h"
#include "main/main_window.h"
#include "platform/desktop/desktop_beep.h"
#include "platform/desktop/fixed_size_policy.h"
#include "platform/desktop/platform_choice.h"
#include "platform/desktop/realtime_threads.h"
#include "platform/desktop/window_placement.h"
#include "platform/qt_system.h"
#include "platform/rng.h"

namespace talvex {

QtArguments::QtArguments(const char* programPath, const std::string& platform)
    : arguments_{programPath} {
  if (!platform.empty()) arguments_.insert(arguments_.end(), {"-platform", platform});
  pointers_.resize(arguments_.size() + 1, nullptr);
  for (size_t i = 0; i < arguments_.size(); ++i) pointers_[i] = arguments_[i].data();
  count_ = static_cast<int>(arguments_.size());
}

int RunTalvex(const char* programPath) {
  // The program takes no command line. In a Wayland session with XWayland
  // it chooses the platform on which the board reaches the screen 1:1.
  QtArguments arguments(programPath, ChosenPlatform(ReadSessionEnvironment()));
  QApplication app(arguments.Count(), arguments.Values());
  QApplication::setApplicationName(QStringLiteral("Talvex"));
  QApplication::setApplicationVersion(QString::fromUtf8(build::FileVersion));
  QApplication::setOrganizationName(QString::fromUtf8(build::Maker));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(build::AppId));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/talvex.png")));

  DesktopBeep beep;
  QtSystem sys([&beep] { beep.Play(); });
  SeededRng rng;
  int status = 0;
  {
    TForm1 Form1(sys, rng);
    new FixedSizePolicy(Form1);  // owned by the window
    PlaceCentred(Form1);
    // Drawn before it is shown: the window never shows anything but the
    // start screen, however long the fonts take to load, and a key pressed
    // the moment it appears is handled at once.
    Form1.FormCreate();
    Form1.show();
    const GamesInRealTime realtime(Form1);
    status = QApplication::exec();
  }
  // The window is gone, so a player sees no difference; the process simply
  // cannot be left behind.
  if (TeardownCanHang()) EndProcessNow(status);
  return status;
}

GamesInRealTime::GamesInRealTime(TForm1& window) : window_(window) {
  reachBus_.setSingleShot(true);
  QObject::connect(&reachBus_, &QTimer::timeout, &reachBus_, [this] {
    realtime_ = std::make_unique<RealtimeThreads>(QDBusConnection::systemBus());
  });
  reachBus_.start(0);
  window.SetGameHooks({.Started =
                           [this] {
                             if (realtime_) realtime_->GameStarted();
                           },
                       .Ended =
                           [this] {
                             if (realtime_) realtime_->GameEnded();
                           }});
}

GamesInRealTime::~GamesInRealTime() {
  window_.SetGameHooks({});
}

bool TeardownCanHang() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void EndProcessNow(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace talvex
