/*
 * Pure arithmetic for level rewards and starting-number upgrades. PressUpgrade builds on
 * UpgradePrice and returns the outcome, leaving the caller to store it.
 */
#include "game/data/upgrade_rules.h"

#include <algorithm>
#include <cstdint>

namespace td {

int UpgradePrice(int from) {
    from = std::max(from, 1);
    // 19 needs its own test, since it is not a multiple of 5.
    if (from >= kMaxStartNumber || from % 5 == 0 || from == kMaxStartNumber - 1) return 0;
    // Integer division sets the tier: from 7, 6 / 5 + 1 is 2, so the price is 200.
    return 100 * ((from - 1) / 5 + 1);
}

bool UpgradeIsAdPaid(int from) {
    return from < kMaxStartNumber && UpgradePrice(from) == 0;
}

int LevelWinnings(int playerNumber, int bossCount) {
    return playerNumber > bossCount ? playerNumber - bossCount : 0;
}

int TakenWinnings(int winnings, bool fiveFold, bool adCompleted) {
    if (winnings <= 0) return 0;
    if (!fiveFold || !adCompleted) return winnings;
    // Coins are a 32-bit count; a five-fold reward never wraps them.
    return int(std::min<int64_t>(int64_t(winnings) * 5, INT32_MAX));
}

UpgradePress PressUpgrade(int number, int coins, bool adCompletes) {
    UpgradePress p;
    p.coins = coins;
    p.number = number;
    if (number >= kMaxStartNumber) return p;
    p.price = UpgradePrice(number);
    // Zero can only mean an ad step here, as the top was handled above. A press without enough
    // coins changes nothing.
    if (p.price == 0) {
        p.byAd = true;
        p.raised = adCompletes;
    } else if (coins >= p.price) {
        p.raised = true;
        p.coins = coins - p.price;
    }
    if (p.raised) p.number = number + 1;
    return p;
}

}  // namespace td
