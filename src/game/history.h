#pragma once

#include "game/game_state.h"
#include "platform/rng.h"

namespace talvex {

// What the player should answer to the stimulus in entry 0.
struct TExpectedAnswers {
  bool SamePosition = false;  // "f": same cell as Backshift stimuli earlier
  bool SameNumber = false;    // "j": same digit as Backshift stimuli earlier
};

// Sets the history to Backshift + 1 entries, keeping existing ones and adding zeros.
void ResizeHistory(GameState& state);
// Moves every stimulus one place back; entry 0 keeps its value.
void ShiftHistory(GameState& state);
// Puts a fully random stimulus into entry 0.
void NewWarmUpStimulus(GameState& state, Rng& rng);
// Derives entry 0 from the stimulus Backshift places back, redrawing its cell,
// its digit, both or neither, so that matches come up far more often than chance.
void NewTrialStimulus(GameState& state, Rng& rng);
TExpectedAnswers ExpectedAnswers(const GameState& state);

}  // namespace talvex
