#include "main/application.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include "build_info.h"
#include "main/main_window.h"
#include "platform/qt_system.h"
#include "platform/rng.h"

namespace talvex {

int RunTalvex(const char* programPath) {
  // The program takes no command line: Qt sees only the program's path.
  int argc = 1;
  char* argv[] = {const_cast<char*>(programPath), nullptr};
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Talvex"));
  QApplication::setApplicationVersion(QString::fromUtf8(build::FileVersion));
  QApplication::setOrganizationName(QString::fromUtf8(build::Maker));
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Talvex"));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(build::AppId));
  QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/talvex.png")));

  QtSystem sys;
  ClockSeededRng rng;
  const qreal ratio = QGuiApplication::primaryScreen() != nullptr
                          ? QGuiApplication::primaryScreen()->devicePixelRatio()
                          : 1.0;
  int status = 0;
  {
    TForm1 Form1(sys, rng, FontLibrary::Embedded(), ratio);
    Form1.show();
    status = QApplication::exec();
  }
  return status;
}

}  // namespace talvex
