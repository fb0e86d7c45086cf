#pragma once

#include <QWidget>
#include <functional>

#include "platform/canvas.h"

namespace talvex {

// The board element: shows the canvas's bitmap unscaled at its top-left
// corner and reports a left click (press and release inside it). It never
// takes the keyboard focus, so every key goes to the window.
class BoardView final : public QWidget {
 public:
  BoardView(const Canvas& canvas, QWidget* parent);
  void SetClickHandler(std::function<void()> handler) { clicked_ = std::move(handler); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The second press of a double-click is a double-click, which the board
  // does not handle: only the first press and release make a click.
  void mouseDoubleClickEvent(QMouseEvent* /*event*/) override {}

 private:
  const Canvas& canvas_;
  bool pressed_ = false;
  std::function<void()> clicked_;
};

}  // namespace talvex
