#include "support/perfect_player.h"

#include "game/history.h"
#include "support/timing.h"

namespace talvex::sim {

std::string AnswerKeys(const TExpectedAnswers& due, bool wrong) {
  std::string keys;
  if (due.SamePosition != wrong) keys += 'f';
  if (due.SameNumber) keys += 'j';
  return keys;
}

void ScriptPerfectPlayer(SimSystem& sys, const GameState& state, uint64_t gameStart, int trials) {
  const auto backshift = static_cast<uint64_t>(state.Backshift);
  for (int t = 1; t <= trials; ++t) {
    const uint64_t shown =
        gameStart + StimulusPeriodMs * (backshift + static_cast<uint64_t>(t) - 1);
    sys.ProbeAt(shown + 1, [&sys, &state, wrong = t == trials] {
      for (const char key : AnswerKeys(ExpectedAnswers(state), wrong)) sys.TypeAt(sys.Now(), key);
    });
  }
}

}  // namespace talvex::sim
