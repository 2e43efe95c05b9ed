// The level flow around the run: the script's "start" line, the reset's effects on the player and
// the camera, a road that cannot be built, and the player's part of the state dump.
#include "engine/core/script_commands.h"

#include <nlohmann/json.hpp>
#include "engine/core/state_dump.h"
#include "engine/physics/character_controller.h"
#include "game/data/app_data.h"
#include "game/gameplay/road/road_events.h"
#include "run_fixture.h"

namespace td::test {
namespace {

using LevelFlowTest = RunTest;

TEST_F(LevelFlowTest, TheStartLineStartsAPreparedLevelOnly) {
    MsgLog msgs;
    msgs.Listen(MsgTypeEnum::SetLuChengIngEvet);
    const ScriptCommand* start = ScriptCommands::Find("start");
    ASSERT_NE(start, nullptr);
    std::vector<ScriptLine> lines;
    std::string error;
    EXPECT_TRUE(ScriptCommands::Parse("1.5 start\n", lines, error)) << error;
    EXPECT_FALSE(ScriptCommands::Parse("1.5 start now\n", lines, error)) << "start takes no argument";

    ASSERT_EQ(State(), GameType::GameReday);
    start->run({});
    EXPECT_EQ(State(), GameType::GameIng);
    MyGame& p = *player();
    EXPECT_TRUE(p.isMove);
    EXPECT_TRUE(p.isFollow);
    EXPECT_EQ(p.anima->GetCurrentStateInfo(0).name, "walk");
    Frames(3);
    EXPECT_EQ(msgs.entries.size(), 3u) << "one progress message every frame of the run";

    ScopedLogCapture log;
    start->run({});
    EXPECT_TRUE(log->Contains("not waiting for a start"));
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
