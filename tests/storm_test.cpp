#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

#include "board/board.h"
#include "game/backshift_keys.h"
#include "game/history.h"
#include "main/main_window.h"
#include "support/pixels.h"
#include "support/scripted_rng.h"
#include "support/sim_system.h"
#include "support/timing.h"

namespace talvex {
namespace {

using sim::Rendered;
using sim::ScriptedRng;
using sim::SimSystem;
using sim::StimulusPeriodMs;

// One scripted character, as the storm typed it.
struct Typed {
  uint64_t At;
  char Key;
};

// Judges a game from its stimuli and the scripted answers alone, by the
// rules a player is told: trial k shows its digit at Ts(k) = start +
// 2500 (n + k - 1); a key typed in (Ts(k) - 500, Ts(k) + 2000] answers
// trial k; earlier keys fall in the warm-up and never count.
int JudgePassed(uint64_t start, int32_t n, const std::vector<int32_t>& draws,
                const std::vector<Typed>& typed) {
  // Replays the draws: warm-up stimuli take three, trials one to four.
  std::vector<std::array<int32_t, 3>> shown;  // col, row, digit, oldest first
  size_t next = 0;
  const auto draw = [&] { return next < draws.size() ? draws[next++] : 0; };
  for (int32_t i = 0; i < n; ++i) shown.push_back({draw(), draw(), draw()});
  for (int trial = 1;; ++trial) {
    // The game stopped drawing before the judge saw a failure: they disagree.
    if (next >= draws.size()) return -1;
    auto stimulus = shown[shown.size() - static_cast<size_t>(n)];
    const auto before = stimulus;
    const int32_t v = draw();
    if (v == 0 || v == 1) stimulus[0] = draw(), stimulus[1] = draw();
    if (v == 1 || v == 2) stimulus[2] = draw();
    shown.push_back(stimulus);
    const bool cellDue = stimulus[0] == before[0] && stimulus[1] == before[1];
    const bool digitDue = stimulus[2] == before[2];
    const uint64_t ts = start + StimulusPeriodMs * static_cast<uint64_t>(n + trial - 1);
    bool f = false, j = false;
    for (const Typed& t : typed) {
      if (t.At + 500 > ts && t.At <= ts + 2000) {
        f = f || t.Key == 'f';
        j = j || t.Key == 'j';
      }
    }
    if (f != cellDue || j != digitDue) return trial - 1;
  }
}

// Sits between the scripted queue and the real window, checking the
// invariants around every event it passes on.
class Referee final : public InputHandlers {
 public:
  Referee(SimSystem& sys, ScriptedRng& rng, TForm1& form) : sys_(sys), rng_(rng), form_(form) {}

  void gameimgClick() override {
    CheckState();
    if (form_.State().Playing) {
      const uint64_t before = sys_.Now();
      form_.gameimgClick();
      EXPECT_EQ(sys_.Now(), before) << "a click during a game does nothing";
      return;
    }
    const uint64_t start = sys_.Now();
    const int32_t n = form_.State().Backshift;
    const size_t drawsBefore = rng_.Values().size();
    ++gameDepth_;
    form_.gameimgClick();
    --gameDepth_;
    ASSERT_FALSE(form_.State().Playing);
    ++Games;
    const std::vector<int32_t> draws(rng_.Values().begin() + static_cast<long>(drawsBefore),
                                     rng_.Values().end());
    const int passed = JudgePassed(start, n, draws, typed_);
    EXPECT_EQ(sys_.Now() - start, StimulusPeriodMs * static_cast<uint64_t>(n + passed + 1))
        << "every window 2000 ms and every pause 500 ms";
    EXPECT_EQ(form_.Board().Image(), Rendered([&](Canvas& c) { DrawResultScreen(c, passed); }))
        << "game from " << start << " with n = " << n;
    MostPassed = std::max(MostPassed, passed);
    if (closeAsked_) {
      EXPECT_TRUE(form_.Closed()) << "a close asked for during the game ends it after the result";
    }
  }

  void FormKeyDown(uint16_t key) override {
    CheckState();
    const int32_t before = form_.State().Backshift;
    form_.FormKeyDown(key);
    if (gameDepth_ > 0) {
      EXPECT_EQ(form_.State().Backshift, before) << "Backshift changed during a game";
    }
    EXPECT_GE(form_.State().Backshift, 1);
    ++Events;
  }

  void FormKeyPress(char key) override {
    CheckState();
    const bool answer = form_.State().Playing && (key == 'f' || key == 'j');
    if (!answer) ++ExpectedBeeps;
    form_.FormKeyPress(key);
    ++Events;
  }

  void CloseRequest() override {
    CheckState();
    closeAsked_ = form_.State().Playing;
    form_.CloseRequest();
    EXPECT_EQ(form_.Closed(), gameDepth_ == 0) << "closed only between games";
    ++Events;
  }

  void Type(uint64_t at, char key) {
    typed_.push_back({at, key});
    sys_.TypeAt(at, key);
  }

  int Games = 0;
  int MostPassed = 0;
  int Events = 0;
  int ExpectedBeeps = 0;

 private:
  void CheckState() {
    const GameState& state = form_.State();
    ASSERT_EQ(state.Playing, gameDepth_ > 0) << "Playing exactly while a game runs";
    if (!state.Playing) return;
    ASSERT_EQ(state.History.size(), static_cast<size_t>(state.Backshift) + 1);
    for (const TStimulus& s : state.History) {
      ASSERT_TRUE(s.Col >= 0 && s.Col <= 2 && s.Row >= 0 && s.Row <= 2 && s.Digit >= 0 &&
                  s.Digit <= 9);
    }
  }

  SimSystem& sys_;
  ScriptedRng& rng_;
  TForm1& form_;
  int gameDepth_ = 0;
  bool closeAsked_ = false;
  std::vector<Typed> typed_;
};

struct StormFigures {
  int Events = 0;
  int Games = 0;
  int MostPassed = 0;
};

// One run of the program under a storm of input: Backshift driven towards a
// target from 1 to 50, then clicks, every byte value typed, any key code,
// close requests, and answers that are right more often than chance so that
// some games run long.
StormFigures RunStorm(uint32_t seed) {
  std::mt19937 random(seed);
  const auto uniform = [&](uint64_t below) { return random() % below; };
  const uint32_t startTick =
      uniform(2) == 0 ? static_cast<uint32_t>(random()) : 0xFFFFFFFFu - uint32_t(uniform(600000));
  SimSystem sys(startTick);
  ScriptedRng rng(seed * 7919u + 1);
  TForm1 form(sys, rng);
  form.FormCreate();
  Referee referee(sys, rng, form);
  sys.SetHandlers(&referee);

  const int32_t target = 1 + static_cast<int32_t>(uniform(50));
  uint64_t t = 0;
  for (int32_t i = 2; i < target; ++i) sys.KeyDownAt(t, VK_UP);
  if (target == 1) sys.KeyDownAt(t, VK_DOWN);

  const uint64_t end = 3'600'000;  // an hour of virtual time
  while (t < end) {
    t += uniform(2) == 0 ? uniform(40) : uniform(900);
    // One minute in five is calm: only the attentive player acts, so that
    // games run long and the derivation and the counting are tried far.
    const bool calm = t % 300'000 < 60'000;
    const uint64_t kind = calm ? 99 : uniform(100);
    if (kind < 4) {
      sys.ClickAt(t);
    } else if (kind < 40) {
      referee.Type(t, static_cast<char>(uniform(256)));
    } else if (kind < 70) {
      referee.Type(t, uniform(2) == 0 ? 'f' : 'j');
    } else if (kind < 80) {
      // Up, Down, Tab, Shift, Ctrl, Alt, Left, Right, and any code at all.
      static constexpr uint16_t keys[] = {VK_UP, VK_DOWN, 9, 16, 17, 18, 37, 39, 0};
      const uint16_t key = keys[uniform(std::size(keys))];
      sys.KeyDownAt(t, key == 0 ? static_cast<uint16_t>(random()) : key);
    } else {
      // An attentive player: looks at the board and answers right.
      sys.ProbeAt(t, [&, at = t] {
        if (!form.State().Playing || form.State().History.empty()) return;
        const TExpectedAnswers due = ExpectedAnswers(form.State());
        if (due.SamePosition) referee.Type(at, 'f');
        if (due.SameNumber) referee.Type(at, 'j');
      });
    }
  }
  // The user closes the window once, near the end, mid-game or not.
  sys.CloseAt(end - uniform(end / 10));
  sys.RunEventLoop([&] { return form.Closed(); });
  EXPECT_EQ(sys.Beeps(), referee.ExpectedBeeps) << "every non-answer beeps exactly once";
  return {referee.Events, referee.Games, referee.MostPassed};
}

TEST(StormTest, RandomInputNeverBreaksTheGamesRules) {
  StormFigures total;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    const StormFigures run = RunStorm(seed);
    total.Events += run.Events;
    total.Games += run.Games;
    total.MostPassed = std::max(total.MostPassed, run.MostPassed);
    if (::testing::Test::HasFatalFailure()) return;
  }
  RecordProperty("events", total.Events);
  std::printf("storm: %d events, %d games, longest game %d trials passed\n", total.Events,
              total.Games, total.MostPassed);
  EXPECT_GE(total.Events, 100000);
  EXPECT_GE(total.Games, 100);
}

}  // namespace
}  // namespace talvex
