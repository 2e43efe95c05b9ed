// The war's arithmetic: which side the camera follows, the progress share, and what the two
// numbers decide.
#include "game/gameplay/war/war_rules.h"

#include <gtest/gtest.h>

namespace td::test {
namespace {

TEST(WarRules, TheSideThatRunsOutIsTracked) {
    // Player 30 against 20: the boss's side runs out; 5 of 20 red gone is a quarter.
    WarProgress win = TrackWarProgress(30, 20, 25, 15);
    EXPECT_FALSE(win.blueTracked);
    EXPECT_EQ(win.remaining, 15);
    EXPECT_EQ(win.total, 20);
    EXPECT_FLOAT_EQ(win.p, 0.25f);
    // Player 20 against 30: the player's side runs out.
    WarProgress loss = TrackWarProgress(20, 30, 5, 15);
    EXPECT_TRUE(loss.blueTracked);
    EXPECT_EQ(loss.remaining, 5);
    EXPECT_FLOAT_EQ(loss.p, 0.75f);
    // A tie follows the boss's side, and both reach the end together.
    EXPECT_FLOAT_EQ(TrackWarProgress(25, 25, 0, 0).p, 1.f);
    EXPECT_FALSE(TrackWarProgress(25, 25, 0, 0).blueTracked);
}

TEST(WarRules, ASideThatStartedWithNothingIsAlreadyUsedUp) {
    EXPECT_FLOAT_EQ(TrackWarProgress(5, 0, 5, 0).p, 1.f);
    EXPECT_FLOAT_EQ(TrackWarProgress(0, 3, 0, 3).p, 1.f);
}

struct ResultCase {
    int player, boss;
    bool won;
    int code, reward, carried;
};
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.player << " against " << c.boss;
}

class WarResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(WarResults, NumbersDecide) {
    const ResultCase& c = GetParam();
    WarResult r = DecideWar(c.player, c.boss);
    EXPECT_EQ(r.won, c.won);
    EXPECT_EQ(r.finishCode, c.code);
    EXPECT_EQ(r.reward, c.reward);
    EXPECT_EQ(r.bossHaveHp, c.carried);
}

INSTANTIATE_TEST_SUITE_P(Cases, WarResults,
                         ::testing::Values(ResultCase{30, 20, true, 1, 10, 0},   // won by 10
                                           ResultCase{20, 30, false, 2, 0, 10},  // lost, 10 carried
                                           ResultCase{25, 25, false, 2, 0, 0},   // a tie is a loss
                                           ResultCase{1, 1, false, 2, 0, 0},     // nobody forms: still a tie
                                           ResultCase{7, 1, true, 1, 6, 0},      // the boss forms nothing
                                           ResultCase{0, 12, false, 2, 0, 12}));

}  // namespace
}  // namespace td::test
