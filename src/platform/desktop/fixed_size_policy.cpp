#include "platform/desktop/fixed_size_policy.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cmath>
#include <utility>

namespace talvex {

namespace {

constexpr Qt::WindowStates Sized = Qt::WindowFullScreen | Qt::WindowMaximized;

}  // namespace

FixedSizePolicy::FixedSizePolicy(QWidget& window, SizeRequest requestSize)
    : QObject(&window), window_(window), requestSize_(std::move(requestSize)) {
  window_.installEventFilter(this);
}

bool FixedSizePolicy::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    if (event->type() == QEvent::WindowStateChange) UndoSizedState();
    if (event->type() == QEvent::Resize) AnswerResize();
  }
  return false;
}

void FixedSizePolicy::UndoSizedState() {
  const Qt::WindowStates states = window_.windowState();
  if ((states & Sized) == 0) return;
  // Only a fullscreen state's end may leave the window in a size of that
  // state's. A maximised state is what sway marks a tiled window with,
  // fullscreen or not: the resize around it is the tile's.
  if ((states & Qt::WindowMaximized) != 0) {
    fullScreenUndone_.invalidate();
  } else {
    fullScreenUndone_.start();
  }
  window_.setWindowState(states & ~Sized);
}

void FixedSizePolicy::AnswerResize() {
  // Only the manager's answer to the undoing counts, not a later resize of
  // its own, such as a tiling one's.
  if (!fullScreenUndone_.isValid() || fullScreenUndone_.hasExpired(StateAnswerMs) ||
      (window_.windowState() & Sized) != 0) {
    return;
  }
  fullScreenUndone_.invalidate();
  if (window_.size() != window_.minimumSize() && window_.windowHandle() != nullptr) {
    requestSize_(*window_.windowHandle(), window_.minimumSize());
  }
}

void FixedSizePolicy::RequestClientSize(QWindow& window, const QSize& size) {
  const auto* x11 =
      qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  const qreal ratio = window.devicePixelRatio();
  const std::array<uint32_t, 2> deviceSize{
      static_cast<uint32_t>(std::lround(size.width() * ratio)),
      static_cast<uint32_t>(std::lround(size.height() * ratio))};
  xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(window.winId()),
                       XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, deviceSize.data());
  xcb_flush(x11->connection());
}

}  // namespace talvex
