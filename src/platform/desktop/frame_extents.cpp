#include "platform/desktop/frame_extents.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace talvex {

namespace {

template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPtr<Reply> Owned(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const auto reply = Owned(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property, empty where it has none.
std::vector<uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window,
                                xcb_atom_t property, xcb_atom_t type) {
  const auto reply = Owned(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  const auto count = static_cast<size_t>(xcb_get_property_value_length(reply.get())) / 4;
  return {values, values + count};
}

// True once a window manager runs that offers the request: its check window
// names itself, and the root's _NET_SUPPORTED lists the request.
bool ManagerOffersRequest(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t request) {
  const xcb_atom_t check = Atom(connection, "_NET_SUPPORTING_WM_CHECK");
  const std::vector<uint32_t> manager = Cardinals(connection, root, check, XCB_ATOM_WINDOW);
  if (manager.empty() || Cardinals(connection, manager[0], check, XCB_ATOM_WINDOW) != manager) {
    return false;
  }
  const std::vector<uint32_t> supported =
      Cardinals(connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  return std::find(supported.begin(), supported.end(), request) != supported.end();
}

// Waits for the property to change on the window, at most until deadline.
bool AwaitProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                   std::chrono::steady_clock::time_point deadline) {
  pollfd descriptor{.fd = xcb_get_file_descriptor(connection), .events = POLLIN, .revents = 0};
  for (;;) {
    while (const auto event = Owned(xcb_poll_for_event(connection))) {
      if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) continue;
      const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
      if (notify->window == window && notify->atom == property) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xcb_connection_has_error(connection) != 0) return false;
    poll(&descriptor, 1, static_cast<int>(left.count()) + 1);
  }
}

}  // namespace

QMargins FrameExtentsBeforeMapping(const std::string& display, uint32_t window,
                                   std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
      xcb_connect(display.c_str(), &screenNumber), &xcb_disconnect);
  if (xcb_connection_has_error(connection.get()) != 0) return {};
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return {};
  const xcb_window_t root = screens.data->root;

  const xcb_atom_t request = Atom(connection.get(), "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(connection.get(), "_NET_FRAME_EXTENTS");
  if (!ManagerOffersRequest(connection.get(), root, request)) return {};

  // This connection's own interest in the window's properties; the
  // toolkit's connection keeps its own.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection.get(), window, XCB_CW_EVENT_MASK, &mask);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(connection.get(), 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection.get());

  std::vector<uint32_t> frame = Cardinals(connection.get(), window, extents, XCB_ATOM_CARDINAL);
  if (frame.size() != 4 && AwaitProperty(connection.get(), window, extents, deadline)) {
    frame = Cardinals(connection.get(), window, extents, XCB_ATOM_CARDINAL);
  }
  if (frame.size() != 4) return {};
  // _NET_FRAME_EXTENTS is left, right, top, bottom.
  return {static_cast<int>(frame[0]), static_cast<int>(frame[2]), static_cast<int>(frame[1]),
          static_cast<int>(frame[3])};
}

}  // namespace talvex
