#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "platform/canvas.h"
#include "platform/rng.h"
#include "platform/system.h"

namespace talvex {

inline constexpr uint32_t WarmUpDisplayMs = 2000;
inline constexpr uint32_t AnswerWindowMs = 2000;
inline constexpr uint32_t PauseMs = 500;

// What a game needs from outside: the pump, clock and beep, the random
// draws, and the board it draws on.
struct GameServices {
  System& Sys;
  Rng& Random;
  Canvas& Board;
};

// What the board's click does: starts a game unless one runs, and returns
// when it is over.
void StartGame(GameState& state, GameServices& services);

// One whole game: warm-up, trials until the first wrong one, result screen.
void PlayGame(GameState& state, GameServices& services);

// A typed character: "f" and "j" answer during a game; anything else beeps.
void AnswerTypedKey(GameState& state, System& sys, char Key);

// Handles events until AnswerWindowMs have passed since it was called. It
// waits in the pump instead of spinning, so a game costs almost no CPU, and
// it returns only between pumps.
void RunAnswerWindow(System& sys);

}  // namespace talvex
