// `tallydash verify-levels`: plays every road headless with the autopilot and prints one row per
// road (length, gate rows, starting number, the number the autopilot reached the finish with, the
// boss count, the margin, the run time in game seconds, and -- unless --no-war -- the boss war's
// real result and margin: the winnings, or minus the count the boss carries into the next try)
// and whether the road passes: every road
// must be finishable, and won from the starting number a player has by then (docs/verify-levels.md
// gives the curve). Exit code 0 when every road passes, 1 when one does not, 2 on a usage or
// start-up error.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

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
};

// The starting number a player has bought by the time they play road `road` (1-60).
int CurveStartNumber(int road);

// "--roads" text: "" (every road), "7", "1,5,9", "1-10,20"; false with the reason otherwise.
bool ParseRoadList(const std::string& text, std::vector<int>& out, std::string& error);

int RunVerifyLevels(const VerifyOptions& options, std::ostream& out);

}  // namespace td
