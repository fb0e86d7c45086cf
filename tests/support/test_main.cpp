#include <gtest/gtest.h>
#include <QApplication>

// Every in-process test draws on real canvases and may create the real
// window, so one application object on the offscreen platform serves them all.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  testing::InitGoogleTest(&argc, argv);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  return RUN_ALL_TESTS();
}
