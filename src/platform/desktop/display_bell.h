#pragma once

#include <QObject>

struct xcb_connection_t;

namespace talvex {

// The display's own bell, which stands in for the theme's sound: on X11 the
// X server's bell, rung over Qt's connection, which xcb lets any thread use;
// elsewhere the platform's beep, which only the UI thread may ring, so that a
// ring from another thread is handed to it.
class DisplayBell final : public QObject {
  Q_OBJECT

 public:
  // On the UI thread, once the application object exists.
  DisplayBell();

  // Safe on any thread.
  void Ring();

 protected:
  bool event(QEvent* event) override;

 private:
  xcb_connection_t* x11_;
};

}  // namespace talvex
