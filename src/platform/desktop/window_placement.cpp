#include "platform/desktop/window_placement.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/xcb_reply.h"

namespace talvex {

namespace {

// Long enough for a window manager to work out a frame, short enough not to
// hold up the start where one takes the request but never answers.
constexpr std::chrono::milliseconds FramePatience(200);

xcb_connection_t* QtX11Connection() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

bool OnXWayland(xcb_connection_t* connection) {
  static constexpr char Name[] = "XWAYLAND";
  const auto reply = OwnedReply(xcb_query_extension_reply(
      connection, xcb_query_extension(connection, sizeof(Name) - 1, static_cast<const char*>(Name)),
      nullptr));
  return reply && reply->present != 0;
}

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

enum AtomName : uint8_t { SupportingWmCheck, Supported, RequestFrameExtents, FrameExtents, Count };

// All atoms in one round trip: the requests go out before the first reply is
// awaited.
std::array<xcb_atom_t, Count> Atoms(xcb_connection_t* connection) {
  static constexpr std::array<const char*, Count> Names{
      "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS",
      "_NET_FRAME_EXTENTS"};
  std::array<xcb_intern_atom_cookie_t, Count> cookies{};
  for (size_t i = 0; i < Count; ++i) {
    cookies[i] =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(Names[i])), Names[i]);
  }
  std::array<xcb_atom_t, Count> atoms{};
  for (size_t i = 0; i < Count; ++i) {
    const auto reply = OwnedReply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
    atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }
  return atoms;
}

// The 32-bit values of a window's property, empty where it has none.
std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window,
                                xcb_atom_t property, xcb_atom_t type) {
  const auto reply = OwnedReply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  const auto count = static_cast<size_t>(xcb_get_property_value_length(reply.get())) / 4;
  return {values, values + count};
}

// True while a window manager runs that offers the request: its check window
// names itself, and the root's _NET_SUPPORTED lists the request.
bool ManagerOffersRequest(xcb_connection_t* connection, xcb_window_t root,
                          const std::array<xcb_atom_t, Count>& atoms) {
  const std::vector<uint32_t> manager =
      Cardinals(connection, root, atoms[SupportingWmCheck], XCB_ATOM_WINDOW);
  if (manager.empty() ||
      Cardinals(connection, manager[0], atoms[SupportingWmCheck], XCB_ATOM_WINDOW) != manager) {
    return false;
  }
  const std::vector<uint32_t> supported =
      Cardinals(connection, root, atoms[Supported], XCB_ATOM_ATOM);
  return std::ranges::find(supported, atoms[RequestFrameExtents]) != supported.end();
}

}  // namespace

void PlaceCentred(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  xcb_connection_t* connection = QtX11Connection();
  if (screen == nullptr || connection == nullptr) return;  // the compositor places it
  window.winId();  // the window manager is asked about the native window
  // Qt lays windows out in logical pixels; X counts device pixels, which at
  // an Xft.dpi of 192 are twice as many. A screen keeps its device origin.
  const qreal ratio = window.windowHandle()->devicePixelRatio();
  const QRect logicalScreen = screen->geometry();

  const std::optional<QMargins> frame =
      FrameExtentsBeforeMapping(*window.windowHandle(), FramePatience);
  if (frame && !(frame->isNull() && OnXWayland(connection))) {
    const QMargins logicalFrame(qRound(frame->left() / ratio), qRound(frame->top() / ratio),
                                qRound(frame->right() / ratio), qRound(frame->bottom() / ratio));
    const QPoint origin = CentredOrigin(logicalScreen, window.size().grownBy(logicalFrame));
    // The position given is the client area's: once its native window exists,
    // Qt asks the window manager for static gravity.
    window.move(origin.x() + logicalFrame.left(), origin.y() + logicalFrame.top());
    return;
  }
  // A position given to a manager would be taken for the client area's
  // (static gravity), which puts an unknown frame above the centre, and some
  // (mutter 48) take it for a placement of the program's own: it is given
  // only where no manager runs, and the window is simply put there.
  const auto geometry = OwnedReply(xcb_get_geometry_reply(
      connection, xcb_get_geometry(connection, static_cast<xcb_window_t>(window.winId())),
      nullptr));
  if (geometry && !ManagerRuns(connection, geometry->root)) {
    window.move(CentredOrigin(logicalScreen, window.size()));
  }
}

QPoint CentredOrigin(const QRect& screen, const QSize& outer) {
  return {screen.x() + std::max(0, (screen.width() - outer.width()) / 2),
          screen.y() + std::max(0, (screen.height() - outer.height()) / 2)};
}

std::optional<QMargins> FrameExtentsBeforeMapping(const QWindow& window,
                                                  std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // The toolkit's own connection: no second connection to set up, and the
  // toolkit's requests for the window are already on it.
  xcb_connection_t* connection = QtX11Connection();
  if (connection == nullptr) return std::nullopt;
  const auto xwindow = static_cast<xcb_window_t>(window.winId());
  // The window's root (from its geometry) comes back with the atoms.
  const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(connection, xwindow);
  const std::array<xcb_atom_t, Count> atoms = Atoms(connection);
  const auto geometry = OwnedReply(xcb_get_geometry_reply(connection, geometryAsked, nullptr));
  if (!geometry) return std::nullopt;
  if (!ManagerOffersRequest(connection, geometry->root, atoms)) return std::nullopt;

  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = xwindow;
  message.type = atoms[RequestFrameExtents];
  xcb_send_event(connection, 0, geometry->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);

  // The toolkit reads this connection's events on a thread of its own, so the
  // answer is polled for rather than awaited as an event. A window manager
  // answers within a few milliseconds; some answer zero for a frame they only
  // build at mapping.
  std::vector<uint32_t> frame;
  for (;;) {
    frame = Cardinals(connection, xwindow, atoms[FrameExtents], XCB_ATOM_CARDINAL);
    if (frame.size() == 4 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (frame.size() != 4) return std::nullopt;
  // _NET_FRAME_EXTENTS is left, right, top, bottom.
  return QMargins{static_cast<int>(frame[0]), static_cast<int>(frame[2]),
                  static_cast<int>(frame[1]), static_cast<int>(frame[3])};
}

}  // namespace talvex
