#include "platform/desktop/fixed_size_policy.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace talvex {

namespace {

constexpr Qt::WindowStates Sized = Qt::WindowFullScreen | Qt::WindowMaximized;

}  // namespace

FixedSizePolicy::FixedSizePolicy(QWidget& window) : QObject(&window), window_(window) {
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
  // On X11 the native window's resize asks for the size alone, and the
  // window stays where the manager has it: Qt sends a position along only
  // for a window whose position the program has set, and where the manager
  // centres the window, as sway does, it has not (PlaceCentred).
  if (window_.size() != window_.minimumSize() && window_.windowHandle() != nullptr) {
    window_.windowHandle()->resize(window_.minimumSize());
  }
}

}  // namespace talvex
