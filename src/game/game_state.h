#pragma once

#include <cstdint>
#include <vector>

#include "board/stimulus.h"

namespace talvex {

// The state the window's handlers and the game loop share. The window owns
// it; nested handlers see it change only between pump points.
struct GameState {
  // The n of the task: 2 at start, never below 1, changed only between games.
  int32_t Backshift = 2;
  // True from the click that starts a game until its result screen is drawn.
  bool Playing = false;
  // The player's answers to the current trial: "f" (same cell) and "j" (same digit).
  bool AnswerPosition = false;
  bool AnswerNumber = false;
  // Entry 0 is the newest stimulus, entry k the one shown k stimuli before it.
  std::vector<TStimulus> History;
};

}  // namespace talvex
