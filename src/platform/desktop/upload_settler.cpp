#include "platform/desktop/upload_settler.h"

#include <QBackingStore>
#include <QGuiApplication>

#include "platform/qt_system.h"

namespace talvex {

UploadSettler::UploadSettler(QtSystem& sys, QBackingStore& store, const QRect& area) : sys_(sys) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  sys_.SetBeforeWaiting([&store, area] {
    // Beginning a paint over the window is where Qt's X11 backing store makes
    // the sync when an earlier upload overlaps; nothing is painted, so
    // nothing changes on screen, and once synced the next paint need not.
    store.beginPaint(area);
    store.endPaint();
  });
}

UploadSettler::~UploadSettler() {
  sys_.SetBeforeWaiting({});
}

}  // namespace talvex
