#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "board/board.h"
#include "game/backshift_keys.h"
#include "game/game_run.h"
#include "game/history.h"
#include "main/main_window.h"
#include "support/perfect_player.h"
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

// A whole program in virtual time: the real window and its handlers, fed by
// the simulated System's scripted queue.
class GameTest : public ::testing::Test {
 protected:
  explicit GameTest(uint32_t startTick = 0) : sys(startTick) {
    form = std::make_unique<TForm1>(sys, rng);
    form->FormCreate();
    sys.SetHandlers(form.get());
  }

  void SetBackshift(int32_t n) {
    while (form->State().Backshift < n) form->FormKeyDown(VK_UP);
    while (form->State().Backshift > n) form->FormKeyDown(VK_DOWN);
  }
  // Warm-up stimuli that never repeat a cell or digit: (i % 3, i / 3 % 3), digit i.
  void ScriptWarmUp(int32_t count) {
    for (int32_t i = 0; i < count; ++i) rng.Push({i % 3, i / 3 % 3, i % 10});
  }
  // When trial t (from 1) of a game started by a click at gameStart shows its digit.
  uint64_t TrialStart(int trial, uint64_t gameStart = 0) const {
    return gameStart +
           StimulusPeriodMs * static_cast<uint64_t>(form->State().Backshift + trial - 1);
  }
  bool ShowsResult(int passed) const {
    return form->Board().Image() == Rendered([&](Canvas& c) { DrawResultScreen(c, passed); });
  }

  SimSystem sys;
  ScriptedRng rng;
  std::unique_ptr<TForm1> form;
};

class WarmUpTest : public GameTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(WarmUpTest, ShowsBackshiftStimuliThenFailsTheFirstTrialWithZero) {
  const int32_t n = GetParam();
  SetBackshift(n);
  ScriptWarmUp(n);
  rng.Push({3});  // the first trial repeats its stimulus: both keys were due
  std::vector<bool> playingAtWarmUp;
  sys.ClickAt(0);
  for (int32_t i = 0; i < n; ++i) {
    sys.ProbeAt(StimulusPeriodMs * i, [&] { playingAtWarmUp.push_back(form->State().Playing); });
  }
  sys.RunEventLoop();

  EXPECT_EQ(sys.Now(), StimulusPeriodMs * static_cast<uint64_t>(n + 1));
  EXPECT_EQ(rng.Ranges().size(), 3u * n + 1) << "n warm-up stimuli, one trial";
  EXPECT_TRUE(rng.ScriptUsedUp());
  EXPECT_EQ(playingAtWarmUp, std::vector<bool>(static_cast<size_t>(n), true));
  EXPECT_FALSE(form->State().Playing);
  EXPECT_EQ(form->State().History.size(), static_cast<size_t>(n) + 1);
  EXPECT_TRUE(ShowsResult(0));
  EXPECT_EQ(sys.Beeps(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backshifts, WarmUpTest, ::testing::Values(1, 2, 5));

TEST_F(GameTest, TheDigitIsOnTheBoardWhenTheWarmUpPumps) {
  rng.Push({1, 0, 7, 2, 2, 3, 3});
  QImage firstDigit;
  sys.ClickAt(0);
  sys.ProbeAt(0, [&] { firstDigit = form->Board().Image(); });
  sys.RunEventLoop();
  EXPECT_EQ(firstDigit, Rendered([](Canvas& c) {
              DrawPlayBoard(c);
              c.SetFontSize(72);
              DrawDigit(c, {1, 0, 7});
            }));
}

TEST_F(GameTest, AnswersDuringTheWarmUpNeverCount) {
  ScriptWarmUp(2);
  rng.Push({1, 2, 2, 5});  // trial 1: new cell and digit, neither matches: pass by silence
  rng.Push({3});           // trial 2: both due, none given: fail
  for (const uint64_t at : {100, 2100, 2600, 4400}) {
    sys.TypeAt(at, 'f');
    sys.TypeAt(at, 'j');
  }
  sys.ClickAt(0);
  sys.RunEventLoop();
  EXPECT_TRUE(ShowsResult(1));
  EXPECT_EQ(sys.Beeps(), 0) << "answers during a game do not beep";
}

struct PauseCase {
  const char* Name;
  std::vector<int32_t> TrialRolls;
  char Key;
  uint64_t At;  // inside the pause before the trial that expects the key
  int Passed;
  friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.Name; }
};

class PauseKeyTest : public GameTest, public ::testing::WithParamInterface<PauseCase> {};

// A key typed while the thread sleeps waits in the queue until the next
// answer window's first pump, after that trial's flags were cleared.
TEST_P(PauseKeyTest, CountsForTheNextTrial) {
  ScriptWarmUp(2);
  rng.Push(GetParam().TrialRolls);
  sys.TypeAt(GetParam().At, GetParam().Key);
  sys.ClickAt(0);
  sys.RunEventLoop();
  EXPECT_TRUE(ShowsResult(GetParam().Passed));
  EXPECT_TRUE(rng.ScriptUsedUp());
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PauseKeyTest,
    ::testing::Values(
        // Trial 1 keeps warm-up 1's cell with a new digit: "f" alone is due.
        PauseCase{"AfterTheLastWarmUp", {2, 4, 3}, 'f', 4700, 1},
        // Trial 1 matches nothing; trial 2 moves warm-up 2's digit: "j" alone is due.
        PauseCase{"AfterAPassedTrial", {1, 2, 2, 5, 0, 0, 0, 3}, 'j', 7200, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GameTest, InputInThePauseAfterTheFailingTrialWaitsForTheGameToEnd) {
  ScriptWarmUp(2);
  rng.Push({3});  // trial 1, 5000 to 7000 ms, fails; its pause ends at 7500
  bool playingWhenHandled = true;
  sys.TypeAt(7100, 'f');
  sys.KeyDownAt(7100, VK_UP);
  sys.ProbeAt(7100, [&] { playingWhenHandled = form->State().Playing; });
  sys.ClickAt(7200);
  ScriptWarmUp(3);
  rng.Push({3});
  sys.ClickAt(0);
  sys.RunEventLoop();

  EXPECT_FALSE(playingWhenHandled);
  EXPECT_EQ(sys.Beeps(), 1) << "the late 'f' beeps";
  EXPECT_EQ(form->State().Backshift, 3);
  EXPECT_EQ(sys.Now(), 7500 + 4 * StimulusPeriodMs)
      << "the next game starts at once, 3 warm-ups long";
  EXPECT_TRUE(rng.ScriptUsedUp());
  EXPECT_TRUE(ShowsResult(0));
}

TEST_F(GameTest, ClicksAndArrowKeysDuringAGameChangeNothing) {
  SetBackshift(1);
  ScriptWarmUp(1);
  rng.Push({3});
  for (const uint64_t at : {100, 2600, 4000}) {
    sys.ClickAt(at);
    sys.KeyDownAt(at, VK_UP);
    sys.KeyDownAt(at, VK_DOWN);
  }
  sys.ClickAt(0);
  sys.RunEventLoop();
  EXPECT_EQ(sys.Now(), 2 * StimulusPeriodMs);
  EXPECT_EQ(rng.Ranges().size(), 4u) << "no second game";
  EXPECT_EQ(form->State().Backshift, 1);
  EXPECT_TRUE(ShowsResult(0));
}

TEST_F(GameTest, OnlyLowerCaseFAndJDuringAGameAreAnswersEverythingElseBeeps) {
  for (const char c : {'f', 'j', 'x'}) sys.TypeAt(0, c);  // idle: all beep
  sys.RunEventLoop();
  EXPECT_EQ(sys.Beeps(), 3);

  SetBackshift(1);
  ScriptWarmUp(1);
  rng.Push({1, 2, 2, 5});  // trial 1 expects no key
  rng.Push({3});
  sys.ClickAt(10);
  for (const char c : {'F', 'J', 'x', '\r', '\x1b', static_cast<char>(0xE4)}) {
    sys.TypeAt(10 + StimulusPeriodMs + 500, c);
  }
  sys.RunEventLoop();
  EXPECT_EQ(sys.Beeps(), 3 + 6);
  EXPECT_TRUE(ShowsResult(1)) << "upper-case F and J are no answer";
}

class AnswerWindowTest : public GameTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  AnswerWindowTest() : GameTest(GetParam()) {}
};

// The window lasts 2000 ms on the millisecond counter, wrap or no wrap: a key
// at 1999 ms counts, and counts the moment it is handled.
TEST_P(AnswerWindowTest, JudgesOnlyAfterTwoThousandMilliseconds) {
  SetBackshift(1);
  ScriptWarmUp(1);
  rng.Push({3, 3});  // both keys due in trials 1 and 2
  const uint64_t last = TrialStart(1) + 1999;
  bool answeredAtOnce = false;
  sys.TypeAt(last, 'f');
  sys.TypeAt(last, 'j');
  sys.ProbeAt(last,
              [&] { answeredAtOnce = form->State().AnswerPosition && form->State().AnswerNumber; });
  sys.ClickAt(0);
  sys.RunEventLoop();
  EXPECT_TRUE(answeredAtOnce);
  EXPECT_TRUE(ShowsResult(1));
  EXPECT_EQ(sys.Now(), 3 * StimulusPeriodMs);
}

INSTANTIATE_TEST_SUITE_P(Counters, AnswerWindowTest,
                         ::testing::Values(0u, std::numeric_limits<uint32_t>::max() - 3000,
                                           std::numeric_limits<uint32_t>::max() - 2499));

// A player who always answers right plays on; a wrong answer ends the game
// with every earlier trial counted as passed.
TEST_F(GameTest, APerfectPlayerPassesEveryTrialUntilTheFirstMistake) {
  SetBackshift(3);
  constexpr int Trials = 60;
  sim::ScriptPerfectPlayer(sys, form->State(), 0, Trials);
  sys.ClickAt(0);
  sys.RunEventLoop();
  EXPECT_TRUE(ShowsResult(Trials - 1));
  EXPECT_EQ(sys.Now(), TrialStart(Trials + 1));
  EXPECT_EQ(sys.Beeps(), 0);
}

TEST_F(GameTest, CloseDuringAGameWaitsForItsResultThenNothingMoreIsHandled) {
  SetBackshift(1);
  ScriptWarmUp(1);
  rng.Push({1, 2, 2, 5, 3});  // trial 1 passes by silence, trial 2 fails
  bool closedDuringGame = true;
  sys.CloseAt(100);
  sys.ProbeAt(3000, [&] { closedDuringGame = form->Closed(); });
  sys.TypeAt(7400, 'x');  // in the last pause: would beep if handled
  sys.ClickAt(0);
  sys.RunEventLoop([&] { return form->Closed(); });
  EXPECT_FALSE(closedDuringGame);
  EXPECT_TRUE(form->Closed());
  EXPECT_TRUE(ShowsResult(1));
  EXPECT_EQ(sys.Beeps(), 0);
}

// What the window shows at each pump of a scripted game with Backshift 2:
// warm-up 1 is (0, 0) showing 0, warm-up 2 is (1, 0) showing 1, trial 1 is
// (2, 2) showing 5 and passes by silence, trial 2 repeats warm-up 2 and fails.
// The play board is never shown alone: no pump lies between it and the first
// digit.
TEST_F(GameTest, TheBoardThroughAWholeGame) {
  struct Shown {
    uint64_t At;
    QImage Board;
  };
  std::vector<Shown> pumps;
  sys.SetPumpObserver([&] { pumps.push_back({sys.Now(), form->Board().Image()}); });
  ScriptWarmUp(2);
  rng.Push({1, 2, 2, 5, 3});
  sys.ClickAt(0);
  sys.RunEventLoop();

  const QImage play = Rendered([](Canvas& c) { DrawPlayBoard(c); });
  const auto withDigit = [](const TStimulus& stimulus) {
    return Rendered([&](Canvas& c) {
      DrawPlayBoard(c);
      c.SetFontSize(72);
      DrawDigit(c, stimulus);
    });
  };
  const QImage result = Rendered([](Canvas& c) { DrawResultScreen(c, 1); });
  enum Which { First, Last };
  struct Row {
    const char* What;
    uint64_t At;
    Which Pump;  // the first or the last pump at that time
    QImage Expected;
  };
  const Row rows[] = {
      {"warm-up digit 1", 0, First, withDigit({0, 0, 0})},
      {"its cell blank", 2000, Last, play},
      {"warm-up digit 2", 2500, First, withDigit({1, 0, 1})},
      {"its cell blank", 4500, Last, play},
      {"trial 1 as its answer window opens", 5000, First, withDigit({2, 2, 5})},
      {"trial 1 as its answer window closes", 7000, First, withDigit({2, 2, 5})},
      {"trial 1 blank in its pause", 7000, Last, play},
      {"trial 2", 7500, First, withDigit({1, 0, 1})},
      {"trial 2 blank in its pause", 9500, Last, play},
  };
  for (const Row& row : rows) {
    std::vector<const Shown*> at;
    for (const Shown& shown : pumps) {
      if (shown.At == row.At) at.push_back(&shown);
    }
    ASSERT_FALSE(at.empty()) << row.What << ": no pump at " << row.At << " ms";
    const Shown& shown = row.Pump == First ? *at.front() : *at.back();
    EXPECT_EQ(shown.Board, row.Expected) << row.What << " at " << row.At << " ms";
  }
  EXPECT_EQ(form->Board().Image(), result) << "the result screen after the last pause";
  EXPECT_EQ(sys.Now(), 10000u);
  EXPECT_EQ(pumps.back().At, 9500u) << "no pump after the failing trial's pause";
}

TEST_F(GameTest, TheGeneratorIsSeededOnceWhenTheWindowIsCreated) {
  EXPECT_EQ(rng.RandomizeCalls(), 1);
  for (int game = 0; game < 3; ++game) {
    rng.Push({0, 0, 0, 0, 0, 0, 3});
    sys.ClickAt(sys.Now());
    sys.RunEventLoop();
  }
  EXPECT_TRUE(ShowsResult(0));
  EXPECT_EQ(rng.RandomizeCalls(), 1) << "later games draw on from the same sequence";
}

TEST_F(GameTest, CloseBetweenGamesClosesAtOnce) {
  sys.CloseAt(0);
  sys.RunEventLoop([&] { return form->Closed(); });
  EXPECT_TRUE(form->Closed());
}

}  // namespace
}  // namespace talvex
