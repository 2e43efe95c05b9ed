// Steering: the drag rule with its clamp and lean, the lean easing, the sideways and forward
// motion of the character mover, and the progress message.
#include "run_fixture.h"

namespace td::test {
namespace {

TEST(SteerRule, ClampAndLean) {
    struct Case {
        float delta, lastX, x, lean;
    };
    const Case cases[] = {
        {5.0f, 0.0f, 1.9f, 25},                              // a jump of more than 1.9 is cut to 1.9
        {-5.0f, 0.0f, -1.9f, -25},  {1.0f, 0.5f, 1.0f, 25},  // small changes are taken as they are
        {-1.0f, -0.5f, -1.0f, -25}, {0.0f, 0.0f, 0.0f, 0},   // holding still: no lean
        {3.5f, 1.9f, 3.5f, 25},                              // ramping up past 1.9 in steps is allowed
        {-3.0f, 1.5f, -3.0f, -25},                           // the rule compares sizes, not directions
        {0.0f, 3.0f, 1.9f, 25},  // stopping dead after a fast drag counts as a jump
        {1.9f, 0.0f, 1.9f, 25},  // exactly 1.9 is not more than 1.9
    };
    for (const Case& c : cases) {
        MyGame::Steer s = MyGame::SteerFromDrag(c.delta, c.lastX);
        EXPECT_FLOAT_EQ(s.x, c.x) << c.delta << " after " << c.lastX;
        EXPECT_FLOAT_EQ(s.lean, c.lean) << c.delta << " after " << c.lastX;
    }
}

using SteeringTest = RunTest;

float ModelYaw(MyGame& p) {
    glm::quat q = p.anima->transform()->localRotation();
    return glm::degrees(2.f * std::atan2(q.y, q.w));
}

TEST_F(SteeringTest, DraggingMovesSidewaysAndReleasingStopsAtOnceWhileTheLeanEasesBack) {
    MyGame& p = *player();
    StartRun();
    Frames(10);  // on the ground, running straight
    glm::vec3 before = p.transform()->position();
    EXPECT_GT(before.z, p.PlayStartPos->transform()->position().z);
    EXPECT_NEAR(before.x, 0, 1e-4);

    ScriptedPointer& ptr = runner.pointer();
    ptr.Down({375, 300});
    Frames(1);
    EXPECT_TRUE(p._isAnLe);
    ptr.MoveBy(50);  // 50 px on the 750 px reference screen: an axis of 5, cut to 1.9
    Frames(1);
    EXPECT_FLOAT_EQ(p._x, 1.9f);
    EXPECT_FLOAT_EQ(p._rot, 25);
    for (int i = 0; i < 5; ++i) {
        ptr.MoveBy(10);  // axis 1.0, a small change from 1.9: taken as it is
        Frames(1);
    }
    EXPECT_FLOAT_EQ(p._x, 1.0f);
    glm::vec3 after = p.transform()->position();
    // One frame at 1.9 and five at 1.0, each x 8 x speed units per second.
    EXPECT_NEAR(after.x - before.x, (1.9f + 5 * 1.0f) * 8 * p.speed * kFrame, 0.01f);
    float leaned = ModelYaw(p);
    EXPECT_GT(leaned, 10.f) << "the model turns toward 25 degrees";

    ptr.Up();
    Frames(1);
    EXPECT_FLOAT_EQ(p._x, 0);
    EXPECT_FLOAT_EQ(p._rot, 0);
    float x = p.transform()->position().x;
    EXPECT_GT(ModelYaw(p), 0.f) << "the lean eases back, it does not snap";
    EXPECT_LT(ModelYaw(p), leaned);
    Frames(5);
    EXPECT_NEAR(p.transform()->position().x, x, 1e-3f) << "no sideways motion after the release";
}

TEST_F(SteeringTest, TheWallsHoldTheRunnerOnTheRoad) {
    MyGame& p = *player();
    StartRun();
    Frames(5);
    ScriptedPointer& ptr = runner.pointer();
    ptr.Down({375, 300});
    Frames(1);
    for (int i = 0; i < 60; ++i) {
        ptr.MoveBy(19);
        Frames(1);
    }
    EXPECT_LT(p.transform()->position().x, 1.5f) << "the wall's inner face is at 1.5";
    EXPECT_GT(p.transform()->position().x, 1.0f);
}

TEST_F(SteeringTest, ForwardMotionProgressAndTheSlowDown) {
    MyGame& p = *player();
    MsgLog msgs;
    msgs.Listen(MsgTypeEnum::SetLuChengIngEvet);
    Frames(3);
    EXPECT_TRUE(msgs.entries.empty()) << "no progress before the run";
    StartRun();
    EXPECT_FLOAT_EQ(p.m_speed, 3);
    EXPECT_FLOAT_EQ(p.m_allJuLi, 30);
    RunFor(1.0);
    float z1 = p.transform()->position().z;
    EXPECT_NEAR(z1, 3 * p.speed * 1.0f, 0.15f);
    ASSERT_FALSE(msgs.entries.empty());
    EXPECT_NEAR(std::get<float>(msgs.entries.back().args[0]), z1 / 30, 0.01f);
    EXPECT_NEAR(std::get<float>(msgs.entries.front().args[0]), 0, 0.01f);

    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {true});
    EXPECT_FLOAT_EQ(p.m_speed, 0.8f);
    RunFor(1.0);
    EXPECT_NEAR(p.transform()->position().z - z1, 0.8f * p.speed, 0.1f);
    MsgMng::Dispatch(MsgTypeEnum::UpdateSpeed, {false});
    EXPECT_FLOAT_EQ(p.m_speed, 3);

    // The camera follows the anchor: its z, 0.6 of its x.
    glm::vec3 cam = p._Camera->position(), anchor = p.startPos->position();
    EXPECT_NEAR(cam.z, anchor.z, 1e-4);
    EXPECT_NEAR(cam.x, anchor.x * 0.6f, 1e-4);
}

// The same drag, made at different frame rates: a finger that moves 30 px right over 0.5 s and
// then 12 px back over 0.25 s moves the number as far at 20 fps as at 120 fps, and as far as a
// 60 fps frame always did.
class SteeringFrameRateTest : public RunTest, public ::testing::WithParamInterface<float> {
  protected:
    void SetUp() override {
        frameTime = GetParam();
        RunTest::SetUp();
    }
    // Sideways distance of a drag made frame by frame at this frame rate.
    float ScriptedDragDisplacement(MyGame& p) {
        ScriptedPointer& ptr = runner.pointer();
        ptr.Down({375, 300});
        RunFor(0.1);
        float x0 = p.transform()->position().x;
        auto drag = [&](float px, double seconds) {
            int frames = int(std::lround(seconds / frameTime));
            for (int i = 0; i < frames; ++i) {
                ptr.MoveBy(px / float(frames));
                runner.Frame();
            }
        };
        drag(30, 0.5);
        drag(-12, 0.25);
        ptr.Up();
        RunFor(0.2);
        return p.transform()->position().x - x0;
    }
};

TEST_P(SteeringFrameRateTest, TheSameDragMovesTheNumberAsFarAtAnyFrameRate) {
    MyGame& p = *player();
    StartRun();
    RunFor(0.3);
    float moved = ScriptedDragDisplacement(p);
    // 18 px on the 750 px reference screen is an axis of 1.8 in all, each unit read as one
    // 1/60 s frame of 8 x speed units a second: 0.19 units (at 20 fps it used to be three times
    // that, at 120 fps half).
    float expected = 1.8f * float(p._valueX) * p.speed * MyGame::SteerFrame;
    EXPECT_NEAR(moved, expected, 0.01f) << "frame time " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, SteeringFrameRateTest,
                         ::testing::Values(1.f / 20.f, 1.f / 30.f, 1.f / 60.f, 1.f / 120.f));

}  // namespace
}  // namespace td::test
