#pragma once

#include <QPoint>
#include <QWindow>

namespace talvex {

// Leaves the placement of a top-level X11 window that is not yet mapped to
// the window manager, by its own rule (KWin and mutter centre a first
// window, frame and all): the window's size hints name no position. Where
// no manager runs, the window is moved to this position instead, and Qt
// learns it from the display server. Does nothing where the platform is
// not X11.
void SetPositionUnannounced(const QWindow& window, QPoint position);

// True where the X server is XWayland, inside a Wayland compositor.
bool OnXWayland();

}  // namespace talvex
