// Wars on real roads: the packaged game scene (the figures' keeper, the blue parent riding with the
// player), the autopilot playing the road to the boss, and the war running to GameFinish. The
// result must be what the two numbers decide.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "game/frame/globals.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/autopilot/level_runner.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/war/boss_role.h"
#include "game/gameplay/war/boss_war.h"
#include "game/gameplay/war/game_mode_base.h"

namespace td::test {
namespace {

namespace fs = std::filesystem;

struct Finish {
    bool seen = false;
    int code = 0, reward = 0;
};
Finish g_finish;
int g_key = 0;
void OnFinish(Msg& m) {
    g_finish = {true, m.GetParam<int>(0), m.GetParam<int>(1)};
}

TEST(RoadWar, EachWarEndsWithTheResultTheNumbersDecide) {
    fs::path dir = fs::temp_directory_path() / ("td_war_road_" + std::to_string(getpid()));
    fs::remove_all(dir);
    BossWar::ResetForTests();
    LevelRunnerOptions options;
    options.assetRoot = TD_SOURCE_ASSET_ROOT;
    options.profileDir = (dir / "profile").string();
    options.seed = 3;
    InstallGameModules();
    LevelRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Start(options, error)) << error;
    auto* keeper = runner.world().FindObjectOfType<GameModeBase>();
    ASSERT_TRUE(keeper) << "the game scene holds the figures' keeper";
    ASSERT_EQ(keeper->blueFatherObj->children().size(), 301u);
    MsgMng::AddListener(MsgTypeEnum::GameFinish, MsgHandler::Static(&OnFinish, &g_key));
    ScopedLogCapture log;

    struct Case {
        int road, start;
    };
    // A close war (16 against 10 on road 1) and a crowd against a few (192 against 17 on road 2).
    for (Case c : {Case{1, 1}, Case{2, 12}}) {
        g_finish = {};
        RoadRun run = runner.PlayRoad(c.road, c.start);
        ASSERT_TRUE(run.finished) << "road " << c.road << " reaches the boss";
        double begin = Time::timeAsDouble();
        while (!g_finish.seen && Time::timeAsDouble() - begin < 40) runner.Frame();
        ASSERT_TRUE(g_finish.seen) << "road " << c.road << ": the war ends";
        bool won = run.finishNumber > run.bossCount;
        EXPECT_EQ(g_finish.code, won ? 1 : 2) << "road " << c.road;
        EXPECT_EQ(g_finish.reward, won ? run.finishNumber - run.bossCount : 0) << "road " << c.road;
        EXPECT_EQ(Globals::Instance().BossHaveHp, won ? 0 : run.bossCount - run.finishNumber);
        EXPECT_EQ(Globals::Instance().CurGameType(), won ? GameType::GameWin : GameType::GameFaile);
        auto* boss = runner.world().FindObjectOfType<BossRole>();
        ASSERT_TRUE(boss) << "the road's boss place got its boss";
        EXPECT_EQ(boss->MyNumber, run.bossCount);
        EXPECT_FALSE(log->Contains("强制修正")) << "road " << c.road << ": every figure stays on the arena";
    }
    runner.Stop();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace td::test
