#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace talvex {

// Keeps a top-level window of one fixed size windowed and in its size, as far
// as the window manager lets it:
// - A fullscreen or maximised state that the manager applies whatever the
//   size hints say is undone at once, as the state protocol allows.
// - A resize that answers the undoing of a fullscreen state within
//   StateAnswerMs and is not the window's own size is followed by one more
//   request for that size: the manager may have taken the size of a picture
//   drawn for the state just left.
// - Any other size the manager gives it stands (a tile, a size set by the
//   user): the window's own layout shows the board unscaled in it. So does
//   one that comes with a maximised state, which tiling managers set on a
//   tiled window.
// docs/developing.md has what each manager does.
class FixedSizePolicy final : public QObject {
 public:
  static constexpr int StateAnswerMs = 1000;

  // Watches window, whose size is its minimum size, as its event filter from
  // now on; the window owns the policy.
  explicit FixedSizePolicy(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UndoSizedState();
  void AnswerResize();

  QWidget& window_;
  // Since a fullscreen state was undone whose size may still come; invalid
  // when none was, or its answer has come.
  QElapsedTimer fullScreenUndone_;
};

}  // namespace talvex
