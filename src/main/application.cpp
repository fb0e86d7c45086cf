#include "main/application.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_info.h"
#include "main/main_window.h"
#include "platform/desktop/platform_choice.h"
#include "platform/desktop/window_placement.h"
#include "platform/qt_system.h"
#include "platform/rng.h"

namespace talvex {

QtArguments::QtArguments(const char* programPath) : arguments_{programPath} {
  const std::string platform = ChosenPlatform(ReadSessionEnvironment());
  if (!platform.empty()) arguments_.insert(arguments_.end(), {"-platform", platform});
  pointers_.resize(arguments_.size() + 1, nullptr);
  for (size_t i = 0; i < arguments_.size(); ++i) pointers_[i] = arguments_[i].data();
  count_ = static_cast<int>(arguments_.size());
}

int RunTalvex(const char* programPath) {
  QtArguments arguments(programPath);
  QApplication app(arguments.Count(), arguments.Values());
  QApplication::setApplicationName(QStringLiteral("Talvex"));
  QApplication::setApplicationVersion(QString::fromUtf8(build::FileVersion));
  QApplication::setOrganizationName(QString::fromUtf8(build::Maker));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Talvex"));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(build::AppId));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/talvex.png")));

  QtSystem sys;
  SeededRng rng;
  const qreal ratio = QGuiApplication::primaryScreen() != nullptr
                          ? QGuiApplication::primaryScreen()->devicePixelRatio()
                          : 1.0;
  int status = 0;
  {
    TForm1 Form1(sys, rng, ratio);
    PlaceCentred(Form1);
    // Drawn before it is shown: the window never shows anything but the
    // start screen, however long the fonts take to load, and a key pressed
    // the moment it appears is handled at once.
    Form1.FormCreate();
    Form1.show();
    status = QApplication::exec();
  }
  // The window is gone, so a player sees no difference; the process simply
  // cannot be left behind.
  if (TeardownCanHang()) EndProcessNow(status);
  return status;
}

bool TeardownCanHang() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void EndProcessNow(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace talvex
