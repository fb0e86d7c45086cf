#include "game/backshift_keys.h"

#include <limits>

namespace talvex {

bool ApplyBackshiftKey(GameState& state, uint16_t key) {
  if (state.Playing) return false;
  // Backshift + 1 entries must stay representable, so Up stops one short of the
  // largest value; no game could ever get that far anyway.
  if (key == VK_UP && state.Backshift < std::numeric_limits<int32_t>::max() - 1) {
    ++state.Backshift;
  }
  if (key == VK_DOWN && state.Backshift > 1) --state.Backshift;
  return true;
}

}  // namespace talvex
