#pragma once

#include <QWidget>
#include <functional>

#include "platform/canvas.h"

namespace talvex {

// The board element: shows the canvas's bitmap unscaled at its top-left
// corner, its device pixels on the screen's, and reports a left click (press
// and release inside it). It never takes the keyboard focus, so every key
// goes to the window.
class BoardView final : public QWidget {
 public:
  // The canvas is drawn anew at the view's device pixel ratio wherever it
  // has another.
  BoardView(Canvas& canvas, QWidget* parent);
  void SetClickHandler(std::function<void()> handler) { clicked_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The second press of a double-click is a double-click, which the board
  // does not handle: only the first press and release make a click.
  void mouseDoubleClickEvent(QMouseEvent* /*event*/) override {}

 private:
  Canvas& canvas_;
  bool pressed_ = false;
  std::function<void()> clicked_;
};

}  // namespace talvex
