// Prints the frame that the running X window manager says, before mapping,
// it will draw around a new top-level window with Talvex's hints (a fixed
// size, a title and a close button): "left right top bottom". Exits with
// status 1 where no window manager answers within the patience given in ms.
//   frame_estimate [PATIENCE_MS]
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/desktop/window_placement.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QWindow window;
  window.setFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint);
  window.setMinimumSize(QSize(452, 472));
  window.setMaximumSize(QSize(452, 472));
  window.resize(452, 472);
  window.create();
  const std::optional<QMargins> frame = talvex::FrameExtentsBeforeMapping(
      window, std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 2000));
  if (!frame) return 1;
  std::printf("%d %d %d %d\n", frame->left(), frame->right(), frame->top(), frame->bottom());
  return 0;
}
