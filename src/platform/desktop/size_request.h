#pragma once

#include <QSize>

class QWindow;

namespace talvex {

// Asks the X window manager to give a mapped top-level window the client
// size given in logical pixels, and nothing else: unlike QWindow::resize,
// which sends the position Qt last knew along, the window stays where the
// manager put it. Does nothing off X11.
void RequestClientSize(const QWindow& window, const QSize& size);

}  // namespace talvex
