#include "platform/desktop/unannounced_position.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <array>
#include <cstdint>

namespace talvex {

void SetPositionUnannounced(const QWindow& window, QPoint position) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  // Qt's own position request would also set the position hint; a plain
  // configure moves the window and leaves the hints alone.
  const std::array<uint32_t, 2> values{static_cast<uint32_t>(position.x()),
                                       static_cast<uint32_t>(position.y())};
  xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(window.winId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values.data());
  xcb_flush(x11->connection());
}

}  // namespace talvex
