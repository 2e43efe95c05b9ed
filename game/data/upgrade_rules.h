// The coin and starting-number rules of the home screen and the level end, as plain functions:
// what a won level pays, the price of raising the starting number, which steps are paid by
// watching a rewarded ad, and what one press of the upgrade button does. The screens and the
// career simulation (verify-levels --career) use the same functions; nothing here touches the UI.
#pragma once

namespace td {

// The highest starting number; at it the upgrade button shows its max mark.
constexpr int kMaxStartNumber = 20;

// Coins to pay for raising the starting number from `from` to from + 1: 100 from 1 to 4, 200 from
// 6 to 9, 300 from 11 to 14, 400 from 16 to 18; 0 means the step is paid by a rewarded ad instead
// (from 5, 10, 15 and 19), and 0 at 20 and above, where nothing is sold. Below 1: the price of 1.
int UpgradePrice(int from);

// The step from `from` is paid by watching a rewarded ad (price 0 below the highest number).
bool UpgradeIsAdPaid(int from);

// The winnings of a finished boss war: the player's number minus the boss's count when it is
// larger, else 0 (a tie is a loss).
int LevelWinnings(int playerNumber, int bossCount);

// The coins a won level adds: five times the winnings when the player asks for the five-fold
// reward and its rewarded ad completes, else the plain winnings (a failed ad pays them too).
int TakenWinnings(int winnings, bool fiveFold, bool adCompleted);

// One press of the upgrade button with `coins` and starting number `number`.
struct UpgradePress {
    bool raised = false;  // the starting number went up by one
    bool byAd = false;    // the step was an ad-paid one (raised only when the ad completed)
    int price = 0;        // coins the step costs (0 for an ad-paid step or at the top)
    int coins = 0;        // coins after the press
    int number = 0;       // starting number after the press
};
UpgradePress PressUpgrade(int number, int coins, bool adCompletes);

}  // namespace td
