// Career: the 60 roads played in order as one player would, to see the game's difficulty curve.
// Coins are carried from level to level (the plain winnings, or the five-fold reward by a policy),
// the starting number is raised with the home screen's upgrade rules (game/data/upgrade_rules.h)
// whenever the coins allow, ad-paid steps are taken when ads complete, and every road is played
// three ways: the autopilot's best path from the career's starting number (with the boss war
// fought), the best path from the lowest starting number a player can have there (1: nothing
// bought), and straight ahead from the career's starting number without ever steering.
//
// It also holds the design targets the roads are checked against (docs/verify-levels.md): the
// band of the war's margin ratio (finish over boss) per road, the breathers, the roads a player
// may win without steering, and the starting-number curve verify-levels plays single roads from.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "game/gameplay/autopilot/level_runner.h"

namespace td {

// The roads that give the player a rest: gates only, short, a gentle boss.
bool IsBreather(int road);

// The band that the margin ratio (the best path's number at the finish over the boss's count)
// of a road must lie in, on the reference career (plain winnings, ads complete). It falls from
// generous on the first roads towards close on the last ones; a breather's band lies above the
// bands of the roads around it.
struct MarginBand {
    double target = 0;  // what the road is tuned for
    double lo = 0;      // at least this
    double hi = 0;      // at most this
    bool Holds(double ratio) const { return ratio >= lo && ratio <= hi; }
};
MarginBand CareerBand(int road);

// Roads that a player who never steers must win (the opening), and may win (also the breathers);
// every other road must be lost without steering.
bool MustWinWithoutSteering(int road);
bool MayWinWithoutSteering(int road);

// The starting number a player of the reference career has at least by road `road` (1-60):
// verify-levels plays single roads from it.
int CurveStartNumber(int road);

struct CareerOptions {
    std::vector<int> roads;  // played in this order; empty: 1 to 60
    int startNumber = 1;     // the starting number before the first road
    int startCoins = 0;      // the coins before the first road
    bool adsComplete = true;  // rewarded ads (ad-paid upgrade steps, the five-fold reward) complete
    int fiveFoldEvery = 0;    // 0: always the plain winnings; N: the five-fold reward every Nth win
    bool playWar = true;      // fight the boss war on the best path (else its numbers decide)
    double warSeconds = 60;   // game seconds allowed for a war
    // The band, the opening and the curve are checked only on the reference career (from 1 with
    // no coins, plain winnings, ads complete); other careers must still win every road.
    bool Reference() const {
        return startNumber == 1 && startCoins == 0 && adsComplete && fiveFoldEvery == 0;
    }
};

// One press of the upgrade button on the home screen before a road.
struct CareerPress {
    int from = 0;         // the starting number before the press
    int price = 0;        // coins it costs (0: an ad-paid step)
    bool byAd = false;
    bool bought = false;  // the starting number went up
    int coinsBefore = 0;
    int coinsAfter = 0;
};

struct CareerRoad {
    int road = 0;
    int coinsBefore = 0;               // carried in from the road before
    std::vector<CareerPress> presses;  // in order; the last one is refused unless the top is reached
    int start = 0;                     // the starting number the road is played from
    RoadRun best;                      // the autopilot's best path from `start`
    WarRun war;                        // its boss war (played only with playWar)
    RoadRun lowest;                    // the best path from 1 (the same run as `best` when start is 1)
    RoadRun straight;                  // from `start` without steering
    bool fiveFold = false;             // the five-fold reward was asked for
    int winnings = 0;                  // coins the level added
    int coinsAfter = 0;
    double ratio = 0;  // best.finishNumber / best.bossCount
    MarginBand band;
    std::vector<std::string> problems;  // why the road leaves the curve ("ratio 1.02 below 1.10")
    bool won() const { return war.played ? war.won() : best.won(); }
    bool ok() const { return problems.empty(); }
};

class Career {
  public:
    // Plays the career on a started runner; `onRoad` is told about each road as soon as it is done.
    static std::vector<CareerRoad> Play(LevelRunner& runner, const CareerOptions& options,
                                        const std::function<void(const CareerRoad&)>& onRoad = {});
    // Presses the upgrade button while it raises the starting number (a bought step or a
    // completed ad), recording each press and the refused one that ends the shopping.
    static std::vector<CareerPress> Shop(int& number, int& coins, bool adsComplete);
    // The problems of a played road against the targets above (empty: on the curve).
    static std::vector<std::string> Check(const CareerRoad& road, bool reference);
    // An SVG plot of the margin ratio (with the bands) and the starting number against the road.
    static std::string Plot(const std::vector<CareerRoad>& roads);

  private:
    Career() = delete;
};

}  // namespace td
