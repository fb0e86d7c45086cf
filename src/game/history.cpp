#include "game/history.h"

namespace talvex {

namespace {

TStimulus& Compared(GameState& state) {
  return state.History[static_cast<size_t>(state.Backshift)];
}

const TStimulus& Compared(const GameState& state) {
  return state.History[static_cast<size_t>(state.Backshift)];
}

}  // namespace

void ResizeHistory(GameState& state) {
  state.History.resize(static_cast<size_t>(state.Backshift) + 1);
}

void ShiftHistory(GameState& state) {
  for (auto k = static_cast<size_t>(state.Backshift); k >= 1; --k) {
    state.History[k] = state.History[k - 1];
  }
}

void NewWarmUpStimulus(GameState& state, Rng& rng) {
  TStimulus& newest = state.History[0];
  newest.Col = rng.Roll(3);
  newest.Row = rng.Roll(3);
  newest.Digit = rng.Roll(10);
}

void NewTrialStimulus(GameState& state, Rng& rng) {
  TStimulus& newest = state.History[0];
  newest = Compared(state);
  const int32_t variant = rng.Roll(4);
  if (variant < 2) {
    newest.Col = rng.Roll(3);
    newest.Row = rng.Roll(3);
  }
  if (variant > 0 && variant < 3) newest.Digit = rng.Roll(10);
}

TExpectedAnswers ExpectedAnswers(const GameState& state) {
  const TStimulus& newest = state.History[0];
  const TStimulus& earlier = Compared(state);
  return {.SamePosition = newest.Col == earlier.Col && newest.Row == earlier.Row,
          .SameNumber = newest.Digit == earlier.Digit};
}

}  // namespace talvex
