#pragma once

#include <QPoint>
#include <QWindow>

namespace talvex {

// Puts a top-level X11 window that is not yet mapped at a position of the
// screen without announcing it to the window manager: the window's size
// hints name no position, so a manager places the window by its own rule
// (KWin and mutter centre a first window, frame and all), and where none
// runs, the window opens at this position. Qt learns the position from the
// display server. Does nothing where the platform is not X11.
void SetPositionUnannounced(const QWindow& window, QPoint position);

}  // namespace talvex
