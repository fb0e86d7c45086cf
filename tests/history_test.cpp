#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "game/history.h"
#include "support/scripted_rng.h"

namespace talvex {
namespace {

using sim::ScriptedRng;

GameState StateWith(int32_t backshift, std::vector<TStimulus> history) {
  GameState state;
  state.Backshift = backshift;
  state.History = std::move(history);
  return state;
}

TEST(HistoryTest, ResizeKeepsExistingEntriesAndZeroesNewOnes) {
  GameState state = StateWith(4, {{1, 1, 1}, {2, 2, 2}});
  ResizeHistory(state);
  EXPECT_EQ(state.History,
            (std::vector<TStimulus>{{1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
  state.Backshift = 1;
  ResizeHistory(state);
  EXPECT_EQ(state.History, (std::vector<TStimulus>{{1, 1, 1}, {2, 2, 2}}));
}

TEST(HistoryTest, ShiftMovesEveryEntryOneBackAndKeepsEntryZero) {
  GameState state = StateWith(3, {{0, 0, 1}, {0, 1, 2}, {1, 0, 3}, {2, 2, 4}});
  ShiftHistory(state);
  EXPECT_EQ(state.History, (std::vector<TStimulus>{{0, 0, 1}, {0, 0, 1}, {0, 1, 2}, {1, 0, 3}}));
}

TEST(HistoryTest, WarmUpStimulusDrawsColumnRowDigitInOrder) {
  GameState state = StateWith(1, {{0, 0, 0}, {0, 0, 0}});
  ScriptedRng rng;
  rng.Push({2, 1, 9});
  NewWarmUpStimulus(state, rng);
  EXPECT_EQ(state.History[0], (TStimulus{2, 1, 9}));
  EXPECT_EQ(rng.Ranges(), (std::vector<int32_t>{3, 3, 10}));
}

struct TrialCase {
  const char* Name;
  std::vector<int32_t> Rolls;
  std::vector<int32_t> Ranges;
  TStimulus Made;
  bool SamePosition;
  bool SameNumber;
  friend void PrintTo(const TrialCase& c, std::ostream* os) { *os << c.Name; }
};

class TrialStimulusTest : public ::testing::TestWithParam<TrialCase> {};

// The stimulus two back is (1, 2) showing 7.
TEST_P(TrialStimulusTest, DerivesFromTheStimulusBackshiftPlacesBack) {
  const TrialCase& c = GetParam();
  GameState state = StateWith(2, {{0, 0, 0}, {2, 2, 3}, {1, 2, 7}});
  ScriptedRng rng;
  rng.Push(c.Rolls);
  NewTrialStimulus(state, rng);
  EXPECT_EQ(state.History[0], c.Made);
  EXPECT_EQ(rng.Ranges(), c.Ranges);
  const TExpectedAnswers expected = ExpectedAnswers(state);
  EXPECT_EQ(expected.SamePosition, c.SamePosition);
  EXPECT_EQ(expected.SameNumber, c.SameNumber);
  EXPECT_EQ(state.History[2], (TStimulus{1, 2, 7})) << "the compared stimulus stays";
}

INSTANTIATE_TEST_SUITE_P(
    EveryVariant, TrialStimulusTest,
    ::testing::Values(
        TrialCase{"NewCellSameDigit", {0, 2, 0}, {4, 3, 3}, {2, 0, 7}, false, true},
        TrialCase{"NewCellThatHappensToMatch", {0, 1, 2}, {4, 3, 3}, {1, 2, 7}, true, true},
        TrialCase{"BothNewNeitherMatches", {1, 0, 0, 3}, {4, 3, 3, 10}, {0, 0, 3}, false, false},
        TrialCase{"BothNewBothMatchByChance", {1, 1, 2, 7}, {4, 3, 3, 10}, {1, 2, 7}, true, true},
        TrialCase{"SameCellNewDigit", {2, 4}, {4, 10}, {1, 2, 4}, true, false},
        TrialCase{"SameCellDigitMatchesByChance", {2, 7}, {4, 10}, {1, 2, 7}, true, true},
        TrialCase{"BothCopied", {3}, {4}, {1, 2, 7}, true, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// Over a game, the warm-up fills every entry a trial compares with, whatever
// an earlier game left behind.
TEST(HistoryTest, FirstTrialsCompareWithTheWarmUpNotAnEarlierGame) {
  GameState state = StateWith(1, {{2, 2, 9}, {2, 2, 9}});
  state.Backshift = 2;
  ResizeHistory(state);
  ScriptedRng rng;
  rng.Push({0, 0, 1, 1, 1, 2});  // warm-up 1 = (0, 0) 1; warm-up 2 = (1, 1) 2
  for (int i = 0; i < 2; ++i) {
    ShiftHistory(state);
    NewWarmUpStimulus(state, rng);
  }
  EXPECT_EQ(state.History[2], (TStimulus{2, 2, 9})) << "left from the last game, never used";

  rng.Push({3, 3});
  ShiftHistory(state);
  NewTrialStimulus(state, rng);
  EXPECT_EQ(state.History[0], (TStimulus{0, 0, 1})) << "trial 1 copies warm-up 1";
  ShiftHistory(state);
  NewTrialStimulus(state, rng);
  EXPECT_EQ(state.History[0], (TStimulus{1, 1, 2})) << "trial 2 copies warm-up 2";
}

TEST(HistoryTest, BackshiftOneComparesWithTheStimulusJustBefore) {
  GameState state = StateWith(1, {{0, 1, 5}, {2, 2, 2}});
  ScriptedRng rng;
  rng.Push({2, 6});
  ShiftHistory(state);
  NewTrialStimulus(state, rng);
  EXPECT_EQ(state.History[1], (TStimulus{0, 1, 5}));
  EXPECT_EQ(state.History[0], (TStimulus{0, 1, 6}));
  EXPECT_TRUE(ExpectedAnswers(state).SamePosition);
  EXPECT_FALSE(ExpectedAnswers(state).SameNumber);
}

// A trial asks for "f" with chance 5/9 and for "j" with 11/20; for both 11/36
// and for neither 1/5. 200,000 seeded trials put each rate within 0.005.
TEST(HistoryTest, MatchRatesFollowTheDerivation) {
  ScriptedRng rng(20261215);
  GameState state = StateWith(3, {});
  ResizeHistory(state);
  for (int i = 0; i < 3; ++i) {
    ShiftHistory(state);
    NewWarmUpStimulus(state, rng);
  }
  constexpr int Trials = 200000;
  int position = 0, number = 0, both = 0, neither = 0;
  for (int i = 0; i < Trials; ++i) {
    ShiftHistory(state);
    NewTrialStimulus(state, rng);
    const TExpectedAnswers expected = ExpectedAnswers(state);
    position += expected.SamePosition;
    number += expected.SameNumber;
    both += expected.SamePosition && expected.SameNumber;
    neither += !expected.SamePosition && !expected.SameNumber;
    const TStimulus& s = state.History[0];
    ASSERT_TRUE(s.Col >= 0 && s.Col <= 2 && s.Row >= 0 && s.Row <= 2 && s.Digit >= 0 &&
                s.Digit <= 9);
  }
  EXPECT_NEAR(position / double(Trials), 5.0 / 9, 0.005);
  EXPECT_NEAR(number / double(Trials), 11.0 / 20, 0.005);
  EXPECT_NEAR(both / double(Trials), 11.0 / 36, 0.005);
  EXPECT_NEAR(neither / double(Trials), 1.0 / 5, 0.005);
}

}  // namespace
}  // namespace talvex
