#include "game/game_run.h"

#include "board/board.h"
#include "board/texts.h"
#include "game/history.h"

namespace talvex {

void gameimgClick(GameState& state, GameServices& services) {
  if (state.Playing) return;
  state.Playing = true;
  DrawPlayBoard(services.Board);
  PlayGame(state, services);
}

void RunAnswerWindow(System& sys) {
  const uint32_t start = sys.GetTickCount();
  for (;;) {
    const uint32_t elapsed = sys.GetTickCount() - start;  // unsigned: survives the wrap
    if (elapsed >= AnswerWindowMs) return;
    sys.Pump(AnswerWindowMs - elapsed);
  }
}

void PlayGame(GameState& state, GameServices& services) {
  System& sys = services.Sys;
  Canvas& board = services.Board;

  ResizeHistory(state);
  board.SetFontSize(DigitFontSize);

  for (int32_t i = 0; i < state.Backshift; ++i) {
    ShiftHistory(state);
    NewWarmUpStimulus(state, services.Random);
    DrawDigit(board, state.History[0]);
    sys.Pump();
    sys.Sleep(WarmUpDisplayMs);
    ClearCell(board, state.History[0]);
    sys.Pump();
    sys.Sleep(PauseMs);
  }

  int32_t trials = 0;
  bool failed = false;
  while (!failed) {
    ShiftHistory(state);
    NewTrialStimulus(state, services.Random);
    const TExpectedAnswers expected = ExpectedAnswers(state);
    state.AnswerPosition = false;
    state.AnswerNumber = false;
    DrawDigit(board, state.History[0]);
    RunAnswerWindow(sys);
    failed =
        state.AnswerPosition != expected.SamePosition || state.AnswerNumber != expected.SameNumber;
    ClearCell(board, state.History[0]);
    sys.Pump();
    sys.Sleep(PauseMs);
    ++trials;
  }

  // The failing trial is counted but not passed.
  DrawResultScreen(board, trials - 1);
  state.Playing = false;
}

void FormKeyPress(GameState& state, System& sys, char Key) {
  if (state.Playing && Key == 'f') {
    state.AnswerPosition = true;
  } else if (state.Playing && Key == 'j') {
    state.AnswerNumber = true;
  } else {
    sys.MessageBeep();
  }
}

}  // namespace talvex
