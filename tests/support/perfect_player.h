#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "support/sim_system.h"

namespace talvex::sim {

// Scripts a player who answers the first trials - 1 trials of a game right
// and the last one wrong, each 1 ms into its answer window, for a game whose
// click is handled at gameStart with the Backshift that state holds now.
void ScriptPerfectPlayer(SimSystem& sys, const GameState& state, uint64_t gameStart, int trials);

}  // namespace talvex::sim
