// The level flow around the run: the start, what a tap does before and after a run when no
// game screen is up, the reset's effects on the player and the camera, a road that cannot be
// built, and the player's part of the state dump.
#include <nlohmann/json.hpp>

#include "engine/core/state_dump.h"
#include "engine/physics/character_controller.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/gameplay/hazards/road_events.h"
#include "run_fixture.h"

namespace td::test {
namespace {

using LevelFlowTest = RunTest;

// The home screen's start control is pressed in the screens' scenario tests; here the level
// controller's start itself.
TEST_F(LevelFlowTest, TheStartRunsAPreparedLevel) {
    MsgLog msgs;
    msgs.Listen(MsgTypeEnum::SetLuChengIngEvet);
    ASSERT_EQ(State(), GameType::GameReday);
    StartRun();
    EXPECT_EQ(State(), GameType::GameIng);
    MyGame& p = *player();
    EXPECT_TRUE(p.isMove);
    EXPECT_TRUE(p.isFollow);
    EXPECT_EQ(p.anima->GetCurrentStateInfo(0).name, "walk");
    Frames(3);
    EXPECT_EQ(msgs.entries.size(), 3u) << "one progress message every frame of the run";
}

TEST_F(LevelFlowTest, ATapStartsTheWaitingRunAndAfterTheResultPreparesTheNextTry) {
    ScriptedPointer& ptr = runner.pointer();
    auto tap = [&] {
        ptr.Down();
        ptr.Up();
        Frames(1);
    };
    auto result = [&](GameType t) {
        Globals::Instance().SetCurGameType(t);
        Frames(1);  // the result is on screen
    };
    ASSERT_EQ(State(), GameType::GameReday);
    tap();
    EXPECT_EQ(State(), GameType::GameIng);
    EXPECT_TRUE(player()->isMove);
    tap();
    EXPECT_EQ(State(), GameType::GameIng) << "during the run a tap only steers";

    result(GameType::GameFaile);
    tap();
    EXPECT_EQ(State(), GameType::GameReday) << "after a loss: the same level again";
    EXPECT_EQ(AppData::Instance()._Lv, 1);
    EXPECT_EQ(StateDump::Collect()["player"]["roadNumber"], 1);

    // A tap in the frame the run fails answers the run that was on screen, not the result.
    tap();
    ASSERT_EQ(State(), GameType::GameIng);
    Globals::Instance().SetCurGameType(GameType::GameFaile);
    tap();
    EXPECT_EQ(State(), GameType::GameFaile);
    EXPECT_EQ(AppData::Instance()._Lv, 1);

    result(GameType::GameWin);
    tap();
    EXPECT_EQ(State(), GameType::GameReday) << "after a win: the next level, waiting";
    EXPECT_EQ(AppData::Instance()._Lv, 2);
    EXPECT_EQ(User::Instance()->Data()._showLv, 2);
    EXPECT_EQ(User::Instance()->Data().level, 2);
    EXPECT_EQ(StateDump::Collect()["player"]["roadNumber"], 2);
    EXPECT_NE(PlayerPrefs::GetString("AppData").find(R"("_Lv":2,)"), std::string::npos) << "saved";
    EXPECT_NE(PlayerPrefs::GetString("TallyDash_SAVE_DATA").find(R"("_showLv":2,)"), std::string::npos);
}

TEST_F(LevelFlowTest, TheResetPutsPlayerAndCameraBackAndSetsTheWaitingState) {
    StartRun();
    RunFor(2.0);
    MyGame& p = *player();
    p.MyNumber = 55;
    MsgLog msgs;
    msgs.Listen(MsgTypeEnum::HuiShouBallEvent);
    User::Instance()->Data().curNumberLv = 3;
    GameCenter::Existing()->CSH();
    EXPECT_EQ(msgs.entries.size(), 1u) << "the live balls are called back";
    EXPECT_EQ(State(), GameType::GameReday);
    EXPECT_EQ(p.MyNumber, 3);
    EXPECT_NEAR(glm::distance(p.transform()->position(), p.PlayStartPos->transform()->position()), 0, 1e-4);
    EXPECT_NEAR(glm::distance(p._Camera->position(), p.startPos->position()), 0, 1e-4);
    EXPECT_EQ(p.anima->GetCurrentStateInfo(0).name, "stand");
    EXPECT_FALSE(p.controller->enabled());
    EXPECT_FALSE(p.isFollow);
    float z = p.transform()->position().z;
    RunFor(0.5);
    EXPECT_FLOAT_EQ(p.transform()->position().z, z) << "waiting: no motion";

    // A new run always starts at full speed.
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
    StartRun();
    EXPECT_FLOAT_EQ(p.m_speed, 3);
}

TEST_F(LevelFlowTest, WithoutARoadTheRunDoesNotStart) {
    ScopedLogCapture log;
    ASSERT_TRUE(player()->PlayStartPos);
    RoadEvents::roadBuilt(RoadEvents::Handover{});  // what the road side says when it built nothing
    EXPECT_FALSE(player()->PlayStartPos);
    GameCenter::Existing()->KSYX();
    EXPECT_NE(State(), GameType::GameIng);
    EXPECT_TRUE(log->Contains("no road was built"));
}

TEST_F(LevelFlowTest, TheStateDumpShowsThePlayerAndTheRoad) {
    StartRun();
    RunFor(1.0);
    Json dump = StateDump::Collect();
    ASSERT_TRUE(dump.contains("player"));
    EXPECT_EQ(dump["player"]["number"], player()->MyNumber);
    EXPECT_NEAR(dump["player"]["position"][2].get<float>(), player()->transform()->position().z, 1e-4);
    EXPECT_EQ(dump["player"]["lean"], 0);
    EXPECT_EQ(dump["player"]["roadNumber"], 1);
}

}  // namespace
}  // namespace td::test
