#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryFile>

#include "support/screens.h"

// Every in-process test draws on real canvases and may create the real
// window, so one application object on the offscreen platform serves them
// all, with screens of several device pixel ratios.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QTemporaryFile screens;
  if (!screens.open() || screens.write(talvex::sim::OffscreenScreensConfiguration()) < 0 ||
      !screens.flush()) {
    std::fprintf(stderr, "cannot write the offscreen platform's screens\n");
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.fileName().toLocal8Bit());
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  return RUN_ALL_TESTS();
}
