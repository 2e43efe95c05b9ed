// `tallydash verify-levels`: plays every road headless with the autopilot and prints one row per
// road (length, gate rows, starting number, the number the autopilot reached the finish with, the
// boss count, the margin, the run time in game seconds, and -- unless --no-war -- the boss war's
// real result and margin: the winnings, or minus the count the boss carries into the next try)
// and whether the road passes: every road must be finishable, and won from the starting number a
// player has by then with a margin ratio inside the road's band (docs/verify-levels.md gives the
// curve and the bands). With --career the roads are played in order as one player's career
// instead, coins and upgrades carried. Exit code 0 when every road passes, 1 when one does not,
// 2 on a usage or start-up error.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "game/gameplay/autopilot/career.h"

namespace td {

// Limits of the options (docs/cli.md).
constexpr int kMaxStartNumber = 1000000;
constexpr double kMaxRoadSeconds = 100000;

struct VerifyOptions {
    std::vector<int> roads;  // empty: 1 to 60
    int startNumber = 0;     // 0: the starting-number curve; else this for every road
    float dt = 1.f / 60.f;   // fixed frame time
    uint64_t seed = 1;
    std::vector<std::string> overlays;  // extra asset folders searched first
    std::string assetRoot;              // "" = the packaged assets found next to the executable
    bool json = false;                  // one JSON object per road instead of the table
    double maxSeconds = 240;            // per road
    std::string logFile;                // "" = no log
    bool playWar = true;                // fight the boss war after the finish and report its result
    // --career: roads 1-60 (or --roads) in order as one player, coins and upgrades carried.
    bool career = false;
    bool adsComplete = true;      // rewarded ads complete (ad-paid upgrade steps, five-fold reward)
    int fiveFoldEvery = 0;        // the five-fold reward every Nth won level (0: never)
    std::string plotFile = "career.svg";  // where the career's plot goes ("" = none)
};

// "--roads" text: "" (every road), "7", "1,5,9", "1-10,20"; false with the reason otherwise.
bool ParseRoadList(const std::string& text, std::vector<int>& out, std::string& error);

int RunVerifyLevels(const VerifyOptions& options, std::ostream& out);

}  // namespace td
