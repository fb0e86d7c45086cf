#include "support/perfect_player.h"

#include "game/history.h"
#include "support/timing.h"

namespace talvex::sim {

void ScriptPerfectPlayer(SimSystem& sys, const GameState& state, uint64_t gameStart, int trials) {
  const auto backshift = static_cast<uint64_t>(state.Backshift);
  for (int t = 1; t <= trials; ++t) {
    const uint64_t shown =
        gameStart + StimulusPeriodMs * (backshift + static_cast<uint64_t>(t) - 1);
    sys.ProbeAt(shown + 1, [&sys, &state, wrong = t == trials] {
      const TExpectedAnswers due = ExpectedAnswers(state);
      if (due.SamePosition != wrong) sys.TypeAt(sys.Now(), 'f');
      if (due.SameNumber) sys.TypeAt(sys.Now(), 'j');
    });
  }
}

}  // namespace talvex::sim
