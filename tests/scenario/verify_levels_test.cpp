// verify-levels: roads played by the autopilot from the starting number a player has by then;
// each must reach the boss and win. A spread of roads is played in-process (the runner the
// command uses) at 30 frames per second, and one road through the command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_modules.h"
#include "game/gameplay/autopilot/career.h"
#include "game/gameplay/autopilot/level_runner.h"
#include "support/run_tallydash.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

// docs/verify-levels.md: the starting number the reference career has at least by then.
int CurveStart(int road) {
    return CurveStartNumber(road);
}

TEST(VerifyLevels, ASpreadOfRoadsIsFinishedAndWonOnTheAutopilotsPath) {
    fs::path profile = fs::temp_directory_path() / ("td_verify_" + std::to_string(getpid()));
    fs::remove_all(profile);
    LevelRunnerOptions o;
    o.assetRoot = TD_SOURCE_ASSET_ROOT;
    o.profileDir = profile.string();
    o.dt = 1.f / 30.f;
    o.maxSeconds = 150;
    InstallGameModules();
    LevelRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Start(o, error)) << error;
    for (int road : {1, 10, 31, 60}) {
        RoadRun r = runner.PlayRoad(road, CurveStart(road));
        SCOPED_TRACE("road " + std::to_string(road));
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.failed);
        EXPECT_GT(r.bossCount, 0);
        EXPECT_TRUE(r.won()) << r.finishNumber << " against " << r.bossCount;
        EXPECT_GT(r.rows, 0);
        EXPECT_GT(r.runSeconds, r.length / (3 * 0.8) * 0.9)
            << "the run takes the road's length at the runner's pace";
    }
    runner.Stop();
    fs::remove_all(profile);
}

TEST(VerifyLevels, TheCommandPrintsARowPerRoad) {
    test::CmdResult r = test::Tallydash("verify-levels --roads 2 --dt 0.0333");
    const std::string& out = r.out;
    EXPECT_EQ(r.code, 0) << out;
    EXPECT_NE(out.find("road"), std::string::npos) << out;
    EXPECT_NE(out.find("all roads pass"), std::string::npos) << out;
    int road = 0, rows = 0, start = 0, finish = 0, boss = 0, margin = 0, warMargin = 0;
    float length = 0, time = 0, warTime = 0;
    char war[16] = {};
    size_t line = out.find('\n');
    ASSERT_NE(line, std::string::npos);
    ASSERT_EQ(std::sscanf(out.c_str() + line + 1, "%d %f %d %d %d %d %d %f %15s %d %f", &road, &length, &rows,
                          &start, &finish, &boss, &margin, &time, war, &warMargin, &warTime),
              11)
        << out;
    EXPECT_EQ(road, 2);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(margin, finish - boss);
    EXPECT_GT(margin, 0);
    // The war is fought for real and ends as the numbers decide.
    EXPECT_STREQ(war, "won");
    EXPECT_EQ(warMargin, margin);
    EXPECT_GT(warTime, 1.f);
}

}  // namespace
}  // namespace td::test
