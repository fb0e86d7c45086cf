#include "main/application.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <chrono>
#include <string>
#include <vector>

#include "build_info.h"
#include "main/main_window.h"
#include "main/startup_trace.h"
#include "platform/desktop/frame_extents.h"
#include "platform/desktop/platform_choice.h"
#include "platform/desktop/session_bus.h"
#include "platform/qt_system.h"
#include "platform/rng.h"

namespace talvex {

namespace {

// Long enough for a window manager to work out a frame, short enough not to
// hold up the start where one takes the request but never answers.
constexpr std::chrono::milliseconds FramePatience(200);

// A bus answers its first request within a millisecond; one that has not
// answered in this time is taken as silent.
constexpr std::chrono::milliseconds BusPatience(200);

}  // namespace

int RunTalvex(const char* programPath) {
  MarkStartupStep("main");
  // First: it may change the environment, which no other thread may read
  // meanwhile.
  SetAsideSilentBuses(BusPatience);
  // The program takes no command line: Qt sees only the program's path, and
  // the platform where the session calls for one.
  std::string platform = ChosenPlatform(ReadSessionEnvironment());
  std::vector<char*> arguments{const_cast<char*>(programPath)};
  if (!platform.empty()) {
    static char platformOption[] = "-platform";
    arguments.insert(arguments.end(), {platformOption, platform.data()});
  }
  int argc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  QApplication app(argc, arguments.data());
  QApplication::setApplicationName(QStringLiteral("Talvex"));
  QApplication::setApplicationVersion(QString::fromUtf8(build::FileVersion));
  QApplication::setOrganizationName(QString::fromUtf8(build::Maker));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Talvex"));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(build::AppId));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/talvex.png")));

  MarkStartupStep("application");

  QtSystem sys;
  SeededRng rng;
  const qreal ratio = QGuiApplication::primaryScreen() != nullptr
                          ? QGuiApplication::primaryScreen()->devicePixelRatio()
                          : 1.0;
  int status = 0;
  {
    TForm1 Form1(sys, rng, ratio);
    // Placed by its outer frame before it is shown, so that it never moves.
    // The native window is made first: the window manager is asked about it.
    Form1.winId();
    Form1.PlaceCentred(FrameExtentsBeforeMapping(*Form1.windowHandle(), FramePatience));
    MarkStartupStep("window");
    // Drawn before it is shown: the window never shows anything but the
    // start screen, however long the fonts take to load, and a key pressed
    // the moment it appears is handled at once.
    Form1.FormCreate();
    MarkStartupStep("drawn");
    Form1.show();
    MarkStartupStep("shown");
    status = QApplication::exec();
  }
  return status;
}

}  // namespace talvex
