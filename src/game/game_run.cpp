#include "game/game_run.h"

#include "board/board.h"
#include "board/texts.h"
#include "game/history.h"

namespace talvex {

void StartGame(GameState& state, GameServices& services) {
  if (state.Playing) return;
  state.Playing = true;
  DrawPlayBoard(services.Board);
  PlayGame(state, services);
}

void RunAnswerWindow(System& sys) {
  constexpr uint64_t windowUs = uint64_t{AnswerWindowMs} * 1000;
  const uint64_t startUs = sys.GetMicroseconds();
  const uint32_t startTick = System::TickCountAt(startUs);
  for (;;) {
    const uint64_t nowUs = sys.GetMicroseconds();
    // Unsigned: the difference survives the counter's wrap.
    const uint32_t elapsedMs = System::TickCountAt(nowUs) - startTick;
    const uint64_t elapsedUs = nowUs - startUs;
    // The counter alone would end the window up to a millisecond early when
    // it was noted late in its millisecond; the finer reading prevents that.
    if (elapsedMs >= AnswerWindowMs && elapsedUs >= windowUs) return;
    const uint64_t remainingUs = elapsedUs < windowUs ? windowUs - elapsedUs : 0;
    // Whole milliseconds are waited for; a last fraction is polled.
    sys.Pump(static_cast<uint32_t>(remainingUs / 1000));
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

void AnswerTypedKey(GameState& state, System& sys, char Key) {
  if (state.Playing && Key == 'f') {
    state.AnswerPosition = true;
  } else if (state.Playing && Key == 'j') {
    state.AnswerNumber = true;
  } else {
    sys.MessageBeep();
  }
}

}  // namespace talvex
