// Obstacles (damage once each), the other contacts (ignored layer, plain solids), the one-unit
// loss of a pushing plate, and the finish sequence with its timings.
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "run_fixture.h"

namespace td::test {
namespace {

using ContactsTest = RunTest;

TEST_F(ContactsTest, AnObstacleTakesItsDamageOnce) {
    ScopedLogCapture log;
    StartRun();
    Frames(2);
    MyGame& p = *player();
    p.MyNumber = 10;
    // An obstacle of 3 against a number of 10 leaves 7 and throws off one piece for each unit
    // lost.
    GameObject* obstacle = PutObstacle(3, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return p.MyNumber != 10; }, 2));
    EXPECT_EQ(p.MyNumber, 7);
    EXPECT_EQ(p.piecesInFlight(), 3);
    EXPECT_STREQ(BodyState(), "hit");
    EXPECT_TRUE(log->Contains("打到了..  " + obstacle->name()));
    // Kept as a baseline, because the first hit has already vibrated.
    size_t shocks = vibration->calls.size();

    // A second contact (the obstacle's box left and touched again) only logs and vibrates.
    p.OnTriggerEnter(obstacle->GetComponent<Collider>());
    EXPECT_EQ(p.MyNumber, 7);
    EXPECT_TRUE(log->Contains("存在过该物体伤害 " + obstacle->name()));
    EXPECT_EQ(vibration->calls.size(), shocks + 1);
    EXPECT_EQ(p.piecesInFlight(), 3);
}

TEST_F(ContactsTest, AnObstacleAsLargeAsTheNumberEndsTheRunAndLeavesTheNumber) {
    MsgLog msgs;
    msgs.Listen(MsgTypeEnum::GameFinish);
    StartRun();
    Frames(2);
    MyGame& p = *player();
    p.MyNumber = 10;
    // Set above 0 so that the reset checked below can be seen.
    Globals::Instance().BossHaveHp = 4;
    GameObject* big = PutObstacle(12, 1.0f);
    ASSERT_TRUE(RunUntil([&] { return !msgs.entries.empty(); }, 2));
    // The 12 is not subtracted: the run ends with the number still at 10, not clamped to 0.
    EXPECT_EQ(p.MyNumber, 10);
    EXPECT_EQ(msgs.entries[0].args, (std::vector<MsgArg>{0, 0}));
    EXPECT_EQ(State(), GameType::GameFaile);
    EXPECT_EQ(Globals::Instance().BossHaveHp, 0);

    // Once the run has failed, obstacles are ignored (no vibration either).
    size_t shocks = vibration->calls.size();
    // An obstacle of 1 would leave 9 if it still counted, so the unchanged 10 shows that the
    // failed state is checked before the damage and before the vibration.
    GameObject* later = PutObstacle(1, 3.0f);
    p.OnTriggerEnter(later->GetComponent<Collider>());
    EXPECT_EQ(p.MyNumber, 10);
    EXPECT_EQ(vibration->calls.size(), shocks);
    (void)big;
}

TEST_F(ContactsTest, IgnoredLayerSolidsAndTheVibrationSwitch) {
    StartRun();
    MyGame& p = *player();
    auto touch = [&](int layer, const std::string& tag) {
        GameObject* go = GameObject::Create("Thing");
        go->SetLayer(layer);
        go->SetTag(tag);
        auto* box = go->AddComponent<BoxCollider>();
        box->isTrigger = true;
        // Far below the road, so the runner does not also touch the box by itself and add a second
        // contact to the direct call.
        go->transform()->SetPosition({0, -50, 0});
        p.OnTriggerEnter(box);
    };
    touch(13, "3");
    EXPECT_TRUE(vibration->calls.empty()) << "layer 13 is ignored altogether";
    touch(0, "Untagged");
    EXPECT_EQ(vibration->calls, (std::vector<int64_t>{50})) << "any other contact only vibrates";
    EXPECT_FALSE(p.finishing());
    p.isShock = false;
    touch(0, "Untagged");
    // The count stays at the one vibration from before the switch was turned off.
    EXPECT_EQ(vibration->calls.size(), 1u);
}

TEST_F(ContactsTest, APlateTakesOneUnitAtATime) {
    StartRun();
    MyGame& p = *player();
    p.SetMyNumberShow(3);
    // Four messages against a number of 3 go 2, 1, 0, 0; the last one tests the lower bound.
    for (int i = 0; i < 4; ++i) MsgMng::Dispatch(MsgTypeEnum::UpdateFontNumnber);
    EXPECT_EQ(p.MyNumber, 0) << "the number never goes below 0 here";
    EXPECT_EQ(State(), GameType::GameIng) << "the plate decides when the run fails";
    // The loss of a unit and the flying piece are separate messages, so the four losses above have
    // put no piece in the air.
    MsgMng::Dispatch(MsgTypeEnum::ThrowOneFontEvent);
    EXPECT_EQ(p.piecesInFlight(), 1);
    // 2.45 s and then 0.1 s more bracket the flight time of 2.5 s from both sides.
    RunFor(2.45);
    EXPECT_EQ(p.piecesInFlight(), 1) << "a single piece flies 2.5 s";
    RunFor(0.1);
    EXPECT_EQ(p.piecesInFlight(), 0);
}

TEST_F(ContactsTest, TheFinishStopsThePlayerThenMovesTheCameraThenStartsTheWar) {
    MsgLog msgs;
    msgs.Listen(MsgTypeEnum::StartBossWar);
    ScopedLogCapture log;
    User::Instance()->Data().curNumberLv = 21;
    // The reset takes over the starting number set above, so it has to come before the run starts.
    GameCenter::Existing()->CSH();
    StartRun();
    MyGame& p = *player();
    ASSERT_TRUE(RunUntil([&] { return p.finishing(); }, 30));
    // Zero point for the timings below: the player stands still at 0.5 s and the war starts at 1.5
    // s.
    double reached = Time::timeAsDouble();
    EXPECT_TRUE(log->Contains("到达终点..."));
    EXPECT_EQ(vibration->calls.size(), 2u) << "reaching the end vibrates twice";
    EXPECT_FALSE(p.controller->enabled());

    // Stops two frames short of 0.5 s; the three frames that follow end one frame past it, so the
    // move's end is pinned down to a few frames.
    RunFor(0.5 - 2 * kFrame);
    EXPECT_TRUE(p.isMove) << "still moving to the stop";
    RunFor(3 * kFrame);
    // The stop lies 2.5 beyond EnpPosObj in z, but its height is checked against a fixed 0.48 and
    // not against that object.
    glm::vec3 stop = p.EnpPosObj->transform()->position() + glm::vec3(0, 0, 2.5f);
    glm::vec3 at = p.transform()->position();
    EXPECT_NEAR(at.x, stop.x, 1e-3);
    EXPECT_NEAR(at.y, 0.48f, 1e-3);
    EXPECT_NEAR(at.z, stop.z, 1e-3);
    EXPECT_FALSE(p.isMove);
    EXPECT_FALSE(p.isFollow);

    // Changed after the player has stopped, so a number stored on arrival would show up as a wrong
    // argument in StartBossWar.
    p.MyNumber = 77;  // the war gets the number of the moment it starts
    ASSERT_TRUE(RunUntil([&] { return !msgs.entries.empty(); }, 3));
    // The slack of 2.5 frames covers the rounding of the steps to whole frames.
    EXPECT_NEAR(msgs.entries[0].time - reached, 1.5, 2.5 * kFrame);
    EXPECT_EQ(msgs.entries[0].args, (std::vector<MsgArg>{77}));
    EXPECT_NEAR(glm::distance(p._Camera->position(), p.endPos->position()), 0, 1e-3);
    EXPECT_FALSE(p.anima->gameObject()->activeSelf()) << "the number has turned into figures";
    EXPECT_FALSE(p.Numbody->activeInHierarchy());
    EXPECT_TRUE(p._cameraAnimator->enabled());
    EXPECT_EQ(State(), GameType::GameIng) << "the war decides the end state";

    // The war's camera move stands the eye somewhere along the fight...
    p._cameraAnimator->Play("play", 0, 0.5f);
    // Speed 0 holds the animation at its midpoint, and the next frame applies that pose to the
    // eye.
    p._cameraAnimator->speed = 0;
    Frames(1);
    Transform* eye = p._Camera->Find("Eye");
    ASSERT_NE(eye, nullptr);
    EXPECT_GT(glm::length(eye->localPosition()), 1.f);
    // ...and the next level preparation puts it back and shows the player again at the start.
    GameCenter::Existing()->CSH();
    // The eye was moved by the animation, so the reset has to put its local position back as well
    // as switch the animator off.
    EXPECT_NEAR(glm::length(eye->localPosition()), 0, 1e-4);
    EXPECT_TRUE(p.anima->gameObject()->activeSelf());
    EXPECT_TRUE(p.Numbody->activeInHierarchy());
    EXPECT_FALSE(p.finishing());
    EXPECT_FALSE(p._cameraAnimator->enabled());
    EXPECT_NEAR(p.transform()->position().z, 0, 1e-4);
    EXPECT_EQ(msgs.entries.size(), 1u);
}

TEST_F(ContactsTest, AResetDuringTheFinishCancelsIt) {
    MsgLog msgs;
    msgs.Listen(MsgTypeEnum::StartBossWar);
    StartRun();
    MyGame& p = *player();
    ASSERT_TRUE(RunUntil([&] { return p.finishing(); }, 30));
    // 0.8 s falls between the stop at 0.5 s and the war at 1.5 s, so the reset hits the sequence
    // during its camera part.
    RunFor(0.8);
    GameCenter::Existing()->CSH();  // the player restarts before the war begins
    // Runs to 2.8 s after the finish was reached, well past the moment at which the old sequence
    // would have sent its message.
    RunFor(2.0);
    EXPECT_TRUE(msgs.entries.empty()) << "the old finish never announces a war";
    EXPECT_TRUE(p.anima->gameObject()->activeSelf());
    EXPECT_NEAR(p.transform()->position().z, 0, 0.05f);
}

}  // namespace
}  // namespace td::test
