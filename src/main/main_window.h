#pragma once

#include <QWidget>
#include <functional>

#include "game/game_run.h"
#include "game/game_state.h"
#include "main/board_view.h"
#include "main/input_handlers.h"
#include "platform/canvas.h"

namespace talvex {

// The main window: a fixed 452 x 472 dialog-style window holding the board.
// It owns the game's state and turns Qt's events into the handlers' calls.
// Given another size all the same, it shows the board unscaled in its middle.
class TForm1 final : public QWidget, public InputHandlers {
 public:
  // Lays the window out, its board at the window's device pixel ratio. The
  // program calls FormCreate right after creating it, before any event is
  // handled.
  TForm1(System& sys, Rng& rng);

  void FormCreate();
  void UpdateTitle();

  // Called on the window's thread as a game starts, and once it has ended.
  struct GameHooks {
    std::function<void()> Started;
    std::function<void()> Ended;
  };
  void SetGameHooks(GameHooks hooks) { gameHooks_ = std::move(hooks); }

  void gameimgClick() override;
  void FormKeyDown(uint16_t Key) override;
  void FormKeyPress(char Key) override;
  void CloseRequest() override;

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
  void resizeEvent(QResizeEvent* event) override;

 private:
  GameState state_;
  System& sys_;
  Rng& rng_;
  Canvas board_;
  GameServices services_;
  BoardView* gameimg_;
  GameHooks gameHooks_;
  // A close asked for during a game waits until the game has returned.
  bool closeRequested_ = false;
  bool closed_ = false;
};

}  // namespace talvex
