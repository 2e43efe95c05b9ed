// The coin rules of the home screen and the level end: the upgrade price table with its ad-paid
// steps, one press of the upgrade button, and what a won level pays.
#include <gtest/gtest.h>

#include "game/data/upgrade_rules.h"

namespace td::test {
namespace {

TEST(UpgradeRules, PricesClimbByHundredsWithAnAdStepAtEveryFifthNumber) {
    const int prices[] = {100, 100, 100, 100, 0, 200, 200, 200, 200, 0,
                          300, 300, 300, 300, 0, 400, 400, 400, 0,  0};
    for (int from = 1; from <= 20; ++from) {
        SCOPED_TRACE(from);
        EXPECT_EQ(UpgradePrice(from), prices[from - 1]);
        EXPECT_EQ(UpgradeIsAdPaid(from), from < 20 && prices[from - 1] == 0);
    }
    EXPECT_FALSE(UpgradeIsAdPaid(20)) << "nothing is sold at the top";
}

TEST(UpgradeRules, APressBuysWhenTheCoinsReachThePriceOrTheAdCompletes) {
    struct Case {
        int number, coins;
        bool ad;
        bool raised, byAd;
        int coinsAfter, numberAfter;
    } cases[] = {
        {1, 0, true, false, false, 0, 1},         // a fresh start: 100 is out of reach
        {1, 100, true, true, false, 0, 2},        // exactly the price
        {4, 150, true, true, false, 50, 5},       // 150 coins at 4: 50 left
        {5, 50, true, true, true, 50, 6},         // the ad step costs no coins
        {5, 5000, false, false, true, 5000, 5},   // a failed ad leaves it, however rich
        {9, 199, true, false, false, 199, 9},     // one short of 200
        {18, 400, true, true, false, 0, 19},
        {19, 0, true, true, true, 0, 20},
        {20, 9999, true, false, false, 9999, 20}, // the top: the press only refreshes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " with " + std::to_string(c.coins));
        UpgradePress p = PressUpgrade(c.number, c.coins, c.ad);
        EXPECT_EQ(p.raised, c.raised);
        EXPECT_EQ(p.byAd, c.byAd);
        EXPECT_EQ(p.coins, c.coinsAfter);
        EXPECT_EQ(p.number, c.numberAfter);
    }
}

TEST(UpgradeRules, AWonLevelPaysTheDifferenceOnceOrFiveTimesAfterACompletedAd) {
    EXPECT_EQ(LevelWinnings(30, 20), 10);
    EXPECT_EQ(LevelWinnings(25, 25), 0) << "a tie is a loss";
    EXPECT_EQ(LevelWinnings(20, 30), 0);
    EXPECT_EQ(TakenWinnings(40, false, true), 40);
    EXPECT_EQ(TakenWinnings(40, true, true), 200);
    EXPECT_EQ(TakenWinnings(40, true, false), 40) << "a failed ad still pays the plain winnings";
    EXPECT_EQ(TakenWinnings(0, true, true), 0);
    EXPECT_EQ(TakenWinnings(1000000000, true, true), 2147483647) << "coins never wrap";
}

}  // namespace
}  // namespace td::test
