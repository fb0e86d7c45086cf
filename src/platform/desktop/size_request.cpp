#include "platform/desktop/size_request.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <array>
#include <cmath>

namespace talvex {

void RequestClientSize(const QWindow& window, const QSize& size) {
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
