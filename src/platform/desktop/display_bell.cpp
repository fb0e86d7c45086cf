#include "platform/desktop/display_bell.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QEvent>
#include <QThread>

namespace talvex {

namespace {

const auto RingEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

xcb_connection_t* QtX11Connection() {
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

DisplayBell::DisplayBell() : x11_(QtX11Connection()) {}

void DisplayBell::Ring() {
  if (x11_ != nullptr) {
    xcb_bell(x11_, 0);  // the display's own volume, as QApplication::beep() rings it
    xcb_flush(x11_);
  } else if (QThread::currentThread() == thread()) {
    QApplication::beep();
  } else {
    QCoreApplication::postEvent(this, new QEvent(RingEvent));  // the queue takes it over
  }
}

bool DisplayBell::event(QEvent* event) {
  if (event->type() != RingEvent) return QObject::event(event);
  QApplication::beep();
  return true;
}

}  // namespace talvex
