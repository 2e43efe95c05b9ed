// Whole runs played headless by the autopilot: the scripted pointer steers, the real scene,
// physics, gates and hazards decide.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/game_modules.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/gameplay/autopilot/level_runner.h"
#include "game/gameplay/player/my_game.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& rel) {
    return std::string(TD_TEST_FIXTURES) + "/run/" + rel;
}

// Gives a test its own profile folder and a runner that TearDown stops, whatever point the test
// body left off at.
class AutoplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together keep test processes that run side by side
        // out of each other's profiles.
        profile =
            fs::temp_directory_path() / ("td_autoplay_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by a killed run is cleared before
        // the runner starts.
        fs::remove_all(profile);
    }
    void TearDown() override {
        // The runner was started on this folder, so it is stopped before the folder goes.
        runner.Stop();
        std::error_code ec;
        // With an error code a failed removal does not throw out of TearDown.
        fs::remove_all(profile, ec);
    }
    // Returns void because ASSERT_TRUE needs it. No overlays means the packaged assets alone.
    void StartRunner(std::vector<std::string> overlays, float dt = 1.f / 60.f) {
        LevelRunnerOptions o;
        o.assetRoot = TD_SOURCE_ASSET_ROOT;
        o.overlays = std::move(overlays);
        o.profileDir = profile.string();
        o.dt = dt;
        o.maxSeconds = 120;
        InstallGameModules();
        std::string error;
        ASSERT_TRUE(runner.Start(o, error)) << error;
    }
    fs::path profile;
    LevelRunner runner;
};

TEST_F(AutoplayTest, TheAutopilotTakesTheBestGatesAndAvoidsTheObstacle) {
    // Capturing starts before the runner does, so the check for the obstacle's message covers the
    // whole run.
    ScopedLogCapture log;
    StartRunner({Fixture("autoplay")});
    RoadRun r = runner.PlayRoad(1, 1);
    // 1 x3 = 3, +6 = 9, x2 = 18, then +? (10..49) and never the -9 gate nor the obstacle.
    EXPECT_TRUE(r.finished);
    EXPECT_FALSE(r.failed);
    // The bounds are the two ends of the last gate: 18 + 10 = 28 and 18 + 49 = 67.
    EXPECT_GE(r.finishNumber, 28);
    EXPECT_LE(r.finishNumber, 67);
    EXPECT_FALSE(log->Contains("打到了..")) << "the obstacle in the +6 lane was avoided";
    EXPECT_EQ(r.bossCount, 12);
    EXPECT_TRUE(r.won());
    EXPECT_EQ(r.rows, 4);
}

}  // namespace
}  // namespace td::test

namespace td::test {
namespace {

TEST_F(AutoplayTest, ThePackagedFirstRoadIsPlayedToTheFinish) {
    StartRunner({});
    RoadRun r = runner.PlayRoad(1, 1);
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(r.won()) << r.finishNumber << " against " << r.bossCount;
    EXPECT_NEAR(MyGame::instance->transform()->position().z, r.length + 2.5f, 1e-3f)
        << "stopped past the finish line";
}

}  // namespace
}  // namespace td::test
