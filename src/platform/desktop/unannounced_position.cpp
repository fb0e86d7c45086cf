#include "platform/desktop/unannounced_position.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <array>
#include <cstdint>
#include <string>

#include "platform/desktop/xcb_reply.h"

namespace talvex {

namespace {

// Whether a window manager runs on the screen of this root window: ICCCM
// has every manager own the selection WM_S<screen number>.
bool ManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
  int screen = 0;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem != 0;
       xcb_screen_next(&it), ++screen) {
    if (it.data->root == root) break;
  }
  const std::string name = "WM_S" + std::to_string(screen);
  const auto atom = OwnedReply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
      nullptr));
  if (!atom) return false;
  const auto owner = OwnedReply(xcb_get_selection_owner_reply(
      connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
  return owner && owner->owner != XCB_NONE;
}

}  // namespace

void SetPositionUnannounced(const QWindow& window, QPoint position) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const auto xwindow = static_cast<xcb_window_t>(window.winId());
  const auto geometry = OwnedReply(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, xwindow), nullptr));
  // A manager places the window by its own rule. Some (mutter 48) take a
  // window's own position for a placement even without the position hint,
  // so the window is moved only where no manager runs.
  if (!geometry || ManagerRuns(connection, geometry->root)) return;
  // Qt's own position request would also set the position hint; a plain
  // configure moves the window and leaves the hints alone.
  const std::array<uint32_t, 2> values{static_cast<uint32_t>(position.x()),
                                       static_cast<uint32_t>(position.y())};
  xcb_configure_window(connection, xwindow, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                       values.data());
  xcb_flush(connection);
}

bool OnXWayland() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  static constexpr char Name[] = "XWAYLAND";
  const auto reply = OwnedReply(xcb_query_extension_reply(
      x11->connection(),
      xcb_query_extension(x11->connection(), sizeof(Name) - 1, static_cast<const char*>(Name)),
      nullptr));
  return reply && reply->present != 0;
}

}  // namespace talvex
