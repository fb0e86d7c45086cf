#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "game/game_run.h"
#include "game/game_state.h"
#include "main/board_view.h"
#include "main/input_handlers.h"
#include "platform/canvas.h"

namespace talvex {

// The main window: a fixed 452 x 472 dialog-style window holding the board.
// It owns the game's state and turns Qt's events into the handlers' calls.
class TForm1 final : public QWidget, public InputHandlers {
 public:
  // Lays the window out. The program calls FormCreate right after showing
  // it, before any event is handled.
  TForm1(System& sys, Rng& rng, qreal devicePixelRatio = 1.0);

  void FormCreate();
  void UpdateTitle();

  void gameimgClick() override;
  void FormKeyDown(uint16_t Key) override;
  void FormKeyPress(char Key) override;
  void CloseRequest() override;

  // Draws the board anew at the window's ratio where it has another.
  void FollowDevicePixelRatio();

  const GameState& State() const { return state_; }
  const Canvas& Board() const { return board_; }
  BoardView& gameimg() { return *gameimg_; }
  // True once the window has accepted a close and the program is to end.
  bool Closed() const { return closed_; }

 protected:
  // Tab and Shift+Tab belong to the window's focus handling; with nothing to
  // move the focus to, they are swallowed and reach neither handler.
  bool focusNextPrevChild(bool /*next*/) override { return true; }
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The window has one size: a window manager that makes it fullscreen or
  // maximised anyway (KWin honours a fullscreen request whatever the size
  // hints say) is asked at once to undo it, as the state protocol allows.
  void changeEvent(QEvent* event) override;
  // A manager may give the window another size all the same (a tiling one
  // fits it to its tile): the board keeps its own size in the middle, and
  // the window's colour fills the rest. Only right after a fullscreen state
  // has been undone is the window's own size asked for once more: sway takes
  // a floating window's size from its last picture, which may be one drawn
  // for the state just left. Asked for after a maximised state, which sway
  // sets on a tiled window, it would take the window out of its tile.
  void resizeEvent(QResizeEvent* event) override;
  // The board is drawn at the window's own device pixel ratio, which can
  // change while it is open: a compositor's preferred scale that arrives
  // after the first frame, a move to a monitor of another scale, a new
  // scale setting. The board is then drawn anew at once, between two of the
  // game's pumps, so no stimulus and no moment of the game's timing moves.
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  GameState state_;
  System& sys_;
  Rng& rng_;
  Canvas board_;
  GameServices services_;
  BoardView* gameimg_;
  // A close asked for during a game waits until the game has returned.
  bool closeRequested_ = false;
  bool closed_ = false;
  // Since a fullscreen state was undone, whose size may still stand; invalid
  // when none was, or its answer has come.
  QElapsedTimer sizeStateUndone_;
};

}  // namespace talvex
