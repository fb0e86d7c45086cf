#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <functional>

class QWidget;
class QWindow;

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
  Q_OBJECT

 public:
  static constexpr int StateAnswerMs = 1000;

  // Asks the window manager for a client size, in logical pixels.
  using SizeRequest = std::function<void(QWindow& window, const QSize& size)>;

  // Watches window, whose size is its minimum size, as its event filter from
  // now on; the window owns the policy.
  explicit FixedSizePolicy(QWidget& window, SizeRequest requestSize = RequestClientSize);

  // On X11, a configure request for the size alone, and the window stays
  // where the manager has it; nothing elsewhere. Qt's own QWindow::resize
  // sends the position that Qt last knew along once the window has a
  // position set, and as a state ends QWidget sets one (its normal
  // geometry): under KWin 6.7 that position was still the fullscreen
  // state's corner, and the window moved there.
  static void RequestClientSize(QWindow& window, const QSize& size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UndoSizedState();
  void AnswerResize();

  QWidget& window_;
  SizeRequest requestSize_;
  // Since a fullscreen state was undone whose size may still come; invalid
  // when none was, or its answer has come.
  QElapsedTimer fullScreenUndone_;
};

}  // namespace talvex
