#include "support/screens.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace talvex::sim {

// Qt takes the first name in sort order for the primary screen. The ratio
// comes from the logical DPI, as on X11: Qt 6.6 and later give an
// offscreen window a ratio of 1 whatever its screen's own ("dpr").
const char* OffscreenScreensConfiguration() {
  return R"({
  "screens": [
    {"name": "1-primary", "x": 0, "y": 0, "width": 800, "height": 800, "logicalDpi": 96},
    {"name": "2-at-1.5", "x": 10000, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 144},
    {"name": "3-at-2", "x": 20000, "y": 0, "width": 2560, "height": 1600, "logicalDpi": 192}
  ]
})";
}

QScreen* ScreenAtRatio(qreal ratio) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->devicePixelRatio() == ratio) return screen;
  }
  ADD_FAILURE() << "no offscreen screen at ratio " << ratio;
  return QGuiApplication::primaryScreen();
}

void PutOnScreenAtRatio(QWidget& window, qreal ratio) {
  QScreen* screen = ScreenAtRatio(ratio);
  window.setScreen(screen);
  window.move(screen->geometry().topLeft() + QPoint(100, 100));
  window.winId();
  EXPECT_EQ(window.devicePixelRatioF(), ratio) << "on the screen at " << ratio;
}

}  // namespace talvex::sim
