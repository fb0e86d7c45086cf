#pragma once

#include <cstdint>
#include <string>

#include "game/game_state.h"
#include "game/history.h"
#include "support/sim_system.h"

namespace talvex::sim {

// The keys that answer a trial with these answers due: right, or with the
// position answer turned wrong.
std::string AnswerKeys(const TExpectedAnswers& due, bool wrong);

// Scripts a player who answers the first trials - 1 trials of a game right
// and the last one wrong, each 1 ms into its answer window, for a game whose
// click is handled at gameStart with the Backshift that state holds now.
void ScriptPerfectPlayer(SimSystem& sys, const GameState& state, uint64_t gameStart, int trials);

}  // namespace talvex::sim
