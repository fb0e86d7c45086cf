#pragma once

#include <cstdint>

#include "game/game_state.h"

namespace talvex {

// Virtual-key codes of the arrow keys that change Backshift.
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_DOWN = 40;

// Applies a key-down to Backshift: Up raises it, Down lowers it but never
// below 1. Returns false, changing nothing, while a game runs; otherwise the
// title is to be set again, changed or not.
bool ApplyBackshiftKey(GameState& state, uint16_t key);

}  // namespace talvex
