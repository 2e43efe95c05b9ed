// Tweens: eased values at sample points, delay, loops, completion once, kill by target,
// destroyed targets dropped, rotation modes and float tweens.
#include "engine/anim/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace td;

namespace {

constexpr float kPi = 3.14159265358979f;

// gtest builds a new fixture for each test, so each one starts with its own empty world. Time
// passes only through the Tick calls, which lets the expected values be worked out by hand.
class TweenTest : public ::testing::Test {
  protected:
    World world;
    // The tests count on a new object standing at the origin with scale 1 and no rotation. Names
    // may repeat: several loops create many objects called "Thing".
    Transform* MakeTransform(const char* name = "Thing") { return world.CreateObject(name)->transform(); }
};

// `t` is the fraction of the duration that has passed and `expected` the fraction of the way
// covered. The latter may exceed 1: OutBack at 0.5 gives about 1.088.
struct EaseCase {
    Ease ease;
    float t;
    float expected;  // written out from the curve's formula
};

TEST_F(TweenTest, EasedValuesAtSamplePoints) {
    const EaseCase cases[] = {
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 1 - 0.75f * 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutSine, 0.25f, (1 - std::cos(kPi / 4)) / 2},
        {Ease::OutSine, 0.5f, std::sin(kPi / 4)},
        // Back overshoots: 1 + (s+1)(t-1)^3 + s(t-1)^2 with s = 1.70158.
        {Ease::OutBack, 0.5f, 1 + 2.70158f * -0.125f + 1.70158f * 0.25f},
        {Ease::OutBack, 0.8f, 1 + 2.70158f * -0.008f + 1.70158f * 0.04f},
        // Bounce: 7.5625 (t - 1.5/2.75)^2 + 0.75 in its second arc.
        {Ease::OutBounce, 0.5f, 7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f},
        {Ease::OutBounce, 0.2f, 7.5625f * 0.04f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)) + " at " + std::to_string(c.t));
        // A new transform for each curve makes every tween start from x = 0, so x is simply 10
        // times the eased fraction.
        Transform* t = MakeTransform();
        TweenHandle h = Tween::MoveLocal(t, {10, 0, 0}, 2).SetEase(c.ease);
        // The tween lasts 2 s, so a sample at 0.25 is taken after 0.5 s. InOutQuad then stands at
        // 10 x 0.125 = 1.25.
        world.Tick(2 * c.t);
        EXPECT_NEAR(t->localPosition().x, 10 * c.expected, 1e-4);
        EXPECT_TRUE(h.IsActive());
        // The extra 0.01 s carries the tween past its end, so rounding in the two tick lengths
        // can't leave it just short and still active.
        world.Tick(2 * (1 - c.t) + 0.01f);
        EXPECT_FLOAT_EQ(t->localPosition().x, 10) << "every curve ends on the target";
        EXPECT_FALSE(h.IsActive());
    }
}

TEST_F(TweenTest, DefaultCurveIsOutQuadAndNamesRoundTrip) {
    Transform* t = MakeTransform();
    Tween::MoveLocal(t, {0, 8, 0}, 1);
    world.Tick(0.5f);
    // OutQuad at half time is 1 - 0.5 x 0.5 = 0.75, and 0.75 of 8 is 6. A linear default would
    // give 4.
    EXPECT_NEAR(t->localPosition().y, 6, 1e-5);
    // Relies on the enum values running from 0 without gaps. A curve added after InOutBounce is
    // not reached unless the bound is moved.
    for (int i = 0; i <= int(Ease::InOutBounce); ++i) EXPECT_EQ(EaseFromName(EaseName(Ease(i))), Ease(i));
    EXPECT_FALSE(EaseFromName("Wobbly").has_value());
}

TEST_F(TweenTest, DelayWaitsAndTheStartIsReadWhenItEnds) {
    Transform* t = MakeTransform();
    TweenHandle h = Tween::MoveLocal(t, {10, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(0.5f);
    world.Tick(0.25f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 0);
    t->SetLocalPosition({2, 0, 0});  // moved during the delay
    world.Tick(0.5f);                // 0.25 s past the delay
    // The start is 2, so 8 remain and a quarter of that is 2, which gives 4. A start read when the
    // tween was made would give 2.5 instead.
    EXPECT_NEAR(t->localPosition().x, 2 + 8 * 0.25f, 1e-5);
    // Elapsed leaves out the delay: 0.75 s have passed in all, 0.5 s of them waiting.
    EXPECT_NEAR(h.Elapsed(), 0.25f, 1e-6);
}

TEST_F(TweenTest, LoopTypes) {
    struct LoopCase {
        LoopType type;
        float at125, at250, end;  // x after 1.25 s, 2.5 s and past the end of 3 passes
    };
    // Each pass takes 1 s. At 1.25 s the second pass is a quarter done: Restart is at 2.5 again,
    // Yoyo is on its way back at 10 - 2.5 = 7.5, and Incremental adds to the first pass, 10 + 2.5
    // = 12.5. Yoyo ends on 10 because its third pass runs forward.
    const LoopCase cases[] = {
        {LoopType::Restart, 2.5f, 5, 10},
        {LoopType::Yoyo, 7.5f, 5, 10},
        {LoopType::Incremental, 12.5f, 25, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        Transform* t = MakeTransform();
        // The callback holds a reference to this counter, so the tween has to finish within the
        // same round of the loop, which the 5 s tick below sees to.
        int completed = 0;
        Tween::MoveLocalX(t, 10, 1).SetEase(Ease::Linear).SetLoops(3, c.type).OnComplete([&] {
            ++completed;
        });
        world.Tick(1.25f);
        EXPECT_NEAR(t->localPosition().x, c.at125, 1e-4);
        world.Tick(1.25f);
        EXPECT_NEAR(t->localPosition().x, c.at250, 1e-4);
        EXPECT_EQ(completed, 0) << "not before the last pass";
        // One tick far longer than the time left must land on the end value, not beyond it.
        world.Tick(5);
        EXPECT_NEAR(t->localPosition().x, c.end, 1e-4);
        // A further tick after the end would show a callback that runs twice.
        world.Tick(1);
        EXPECT_EQ(completed, 1);
    }
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    Transform* t = MakeTransform();
    bool completed = false;
    TweenHandle h =
        Tween::MoveLocalY(t, 1, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { completed = true; });
    // About 10 s, or twenty passes of 0.5 s.
    for (int i = 0; i < 600; ++i) world.Tick(1 / 60.f);
    EXPECT_TRUE(h.IsActive());
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, CompleteRunsOnceAndNeverForAKilledTween) {
    Transform* a = MakeTransform("A");
    Transform* b = MakeTransform("B");
    Transform* c = MakeTransform("C");
    int doneA = 0, doneB = 0, doneC = 0;
    // A runs to its end, B is killed part way and C is killed with completion. C loops without
    // end, so Kill(true) is the only thing here that can run its callback.
    Tween::Scale(a, 3.f, 0.5f).OnComplete([&] { ++doneA; });
    TweenHandle hb = Tween::Scale(b, 3.f, 0.5f).OnComplete([&] { ++doneB; });
    TweenHandle hc = Tween::Scale(c, 3.f, 5).SetLoops(-1).OnComplete([&] { ++doneC; });
    world.Tick(0.1f);
    hb.Kill();
    hc.Kill(true);
    EXPECT_EQ(doneC, 1) << "Kill(complete) runs the callback at once";
    EXPECT_FLOAT_EQ(c->localScale().x, 3) << "... after jumping to the end";
    // 2 s is well past B's 0.5 s, so a tween that was still running would have completed and
    // reached scale 3.
    for (int i = 0; i < 20; ++i) world.Tick(0.1f);
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(doneB, 0);
    EXPECT_EQ(doneC, 1);
    EXPECT_FALSE(hb.IsActive());
    EXPECT_LT(b->localScale().x, 3) << "a killed tween stays where it was";
}

TEST_F(TweenTest, KillByTarget) {
    Transform* a = MakeTransform("A");
    Transform* b = MakeTransform("B");
    TweenHandle move = Tween::Move(a, {5, 0, 0}, 1);
    TweenHandle spin = Tween::RotateLocal(a, {0, 90, 0}, 1);
    TweenHandle other = Tween::Move(b, {5, 0, 0}, 1);
    float fill = 0;
    // This tween belongs to the GameObject, while the one above belongs to its Transform. That
    // difference is what Kill by object is checked with below.
    TweenHandle bar = Tween::Float(b->gameObject(), 0, 1, 1, [&](float v) { fill = v; });
    world.Tick(0.1f);
    EXPECT_TRUE(Tween::IsTweening(a));
    // Kill returns how many tweens it ended: the move and the rotation of `a`, but not the move of
    // `b`.
    EXPECT_EQ(Tween::Kill(a), 2);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(spin.IsActive());
    EXPECT_FALSE(Tween::IsTweening(a));
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(Tween::Kill(b->gameObject()), 2) << "an object also matches its transform's tweens";
    EXPECT_FALSE(bar.IsActive());
    // Read after the kill, so one more call of the setter would change `fill` and fail the check.
    float frozen = fill;
    world.Tick(0.1f);
    EXPECT_FLOAT_EQ(fill, frozen);
}

TEST_F(TweenTest, DestroyedTargetIsDroppedSilently) {
    ScopedLogCapture capture;
    Transform* t = MakeTransform();
    GameObject* owner = world.CreateObject("Bar");
    bool completed = false;
    int sets = 0;
    TweenHandle move = Tween::Move(t, {1, 1, 1}, 1).OnComplete([&] { completed = true; });
    TweenHandle fill = Tween::Float(owner, 0, 1, 1, [&](float) { ++sets; });
    world.Tick(0.1f);
    int setsBefore = sets;
    // Destruction is only requested here. The tweens must notice it at the next tick, before they
    // write to the target or call the setter.
    Destroy(t->gameObject());
    Destroy(owner);
    // 2 s is twice the duration, so a tween that outlived its target would have completed by now.
    for (int i = 0; i < 20; ++i) world.Tick(0.1f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(fill.IsActive());
    EXPECT_FALSE(completed);
    EXPECT_EQ(sets, setsBefore) << "nothing is written once destruction is requested";
    EXPECT_TRUE(capture->records.empty());
}

TEST_F(TweenTest, RotationModes) {
    struct RotCase {
        const char* what;
        glm::vec3 start;
        glm::vec3 target;
        RotateMode mode;
        float fraction;
        glm::vec3 expected;  // local Euler angles
    };
    // From 0 to 270 the short way is -90, and half of that is -45, the same as 315. Beyond 360 the
    // angle is taken as given: a quarter of 720 is 180, and 0.0005 of -360000 is -180, the same
    // pose as 180. LocalAxisAdd adds to the start: 90 + 270 = 360, back at 0.
    const RotCase cases[] = {
        {"shortest way", {0, 90, 0}, {0, 180, 0}, RotateMode::Fast, 0.5f, {0, 135, 0}},
        {"shortest way goes back through 0", {0, 0, 0}, {0, 270, 0}, RotateMode::Fast, 0.5f, {0, 315, 0}},
        {"full turns", {0, 0, 0}, {0, 720, 0}, RotateMode::FastBeyond360, 0.25f, {0, 180, 0}},
        {"full turns backwards", {0, 0, 0}, {0, 0, -360000}, RotateMode::FastBeyond360, 0.0005f, {0, 0, 180}},
        {"added about the own axes", {0, 90, 0}, {0, 540, 0}, RotateMode::LocalAxisAdd, 0.5f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Transform* t = MakeTransform();
        t->SetLocalEulerAngles(c.start);
        Tween::RotateLocal(t, c.target, 10, c.mode).SetEase(Ease::Linear);
        world.Tick(10 * c.fraction);
        glm::quat want = EulerToQuat(c.expected);
        // Compares orientations, because several sets of Euler angles can describe one rotation. A
        // quaternion and its negative also mean the same rotation, hence the absolute value.
        EXPECT_GT(std::abs(glm::dot(t->localRotation(), want)), 0.99999f)
            << "got " << t->localEulerAngles().x << ", " << t->localEulerAngles().y << ", "
            << t->localEulerAngles().z;
    }
}

TEST_F(TweenTest, SteadySpinThroughManyTurns) {
    // A windmill: a linear endless spin of 40 degrees a second.
    Transform* t = MakeTransform();
    // 360000 degrees in 9000 s is 40 a second. The turns must be kept as given: reduced to the
    // shortest way, 1000 full turns would be no movement at all.
    Tween::RotateLocal(t, {0, 360000, 0}, 9000, RotateMode::FastBeyond360).SetEase(Ease::Linear).SetLoops(-1);
    for (int i = 0; i < 60 * 10; ++i) world.Tick(1 / 60.f);  // 400 degrees
    // 400 degrees is one turn and 40 more. The wide tolerance leaves room for the rounding of 600
    // small ticks.
    EXPECT_NEAR(t->localEulerAngles().y, 40, 0.05);
}

TEST_F(TweenTest, WorldMovesAxesAndRelativeTargets) {
    Transform* parent = MakeTransform("Parent");
    parent->SetLocalPosition({0, 10, 0});
    Transform* t = world.CreateObject("Panel", parent)->transform();
    // Under a parent at y = 10, local y 2 is world y 12, so half way to 30 is 21. Taking 30 as a
    // local target would give a different height.
    t->SetLocalPosition({1, 2, 3});
    Tween::MoveY(t, 30, 1).SetEase(Ease::Linear);
    world.Tick(0.5f);
    EXPECT_NEAR(t->position().y, 21, 1e-4) << "world y from 12 to 30";
    EXPECT_NEAR(t->position().x, 1, 1e-6) << "other axes untouched";
    // Lets MoveY finish first, so the next tween runs alone.
    world.Tick(0.5f);
    // The 4 is added to the start, which makes the target 7 and the half way point 5. As an
    // absolute target, 4 would give 3.5.
    Tween::MoveLocalZ(t, 4, 1).SetEase(Ease::Linear).SetRelative();
    world.Tick(0.5f);
    EXPECT_NEAR(t->localPosition().z, 5, 1e-4) << "relative: 3 + 4 x 0.5";
    Tween::Scale(t, glm::vec3(2, 4, 6), 1).SetEase(Ease::Linear);
    world.Tick(0.5f);
    // Each axis has its own target: y goes from 1 to 4, so half way is 2.5.
    EXPECT_NEAR(t->localScale().y, 2.5f, 1e-5);
}

TEST_F(TweenTest, TweenMadeInACompletionStartsNextFrame) {
    Transform* t = MakeTransform();
    TweenHandle second;
    Tween::MoveLocalX(t, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
        second = Tween::MoveLocalX(t, 3, 1).SetEase(Ease::Linear);
    });
    // Ends the first tween exactly. The second is made during this tick and is active at once, but
    // x must still be 1 because it gets none of this tick's time.
    world.Tick(0.5f);
    EXPECT_FLOAT_EQ(t->localPosition().x, 1);
    EXPECT_TRUE(second.IsActive());
    world.Tick(0.5f);
    // The second tween starts from 1, where the first one ended, so half way to 3 is 2.
    EXPECT_NEAR(t->localPosition().x, 2, 1e-5);
}

TEST_F(TweenTest, FloatTweenWithoutOwnerAndAThrowingSetter) {
    ScopedLogCapture capture;
    std::vector<float> seen;
    // With a null owner there is no object whose destruction could end the tween; it runs for its
    // full duration.
    Tween::Float(nullptr, 1, 0, 1, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    TweenHandle bad = Tween::Float(nullptr, 0, 1, 1, [](float) { throw std::runtime_error("fill broke"); });
    world.Tick(0.25f);
    world.Tick(0.75f);
    // Two ticks give exactly two calls, so the setter isn't called when the tween is made. The
    // exception from the other tween's setter doesn't stop this one either.
    EXPECT_EQ(seen, (std::vector<float>{0.75f, 0}));
    EXPECT_FALSE(bad.IsActive()) << "a throwing setter ends its tween";
    EXPECT_TRUE(capture->Contains(LogLevel::Error, "fill broke"));
}

TEST_F(TweenTest, CallbacksMayKillAndMakeTweensWhileTweensAdvance) {
    // Game code reacts to a tween from inside it: a fill that stops itself at a threshold,
    // a completion that ends a sibling tween and starts many more (which moves the storage).
    Transform* a = MakeTransform("A");
    Transform* b = MakeTransform("B");
    float last = 0;
    // Declared before the tween so that the setter can refer to it. The handle is assigned before
    // the first tick, which is when the setter is first called.
    TweenHandle self;
    self = Tween::Float(nullptr, 0, 1, 1, [&](float v) {
               last = v;
               if (v >= 0.5f) self.Kill();
           }).SetEase(Ease::Linear);
    // Lasts 5 s, longer than the 2 s this test runs, so only the Kill in the callback can end it.
    TweenHandle sibling = Tween::MoveLocalX(b, 10, 5);
    std::vector<TweenHandle> made;
    Tween::MoveLocalX(a, 1, 0.3f).OnComplete([&] {
        sibling.Kill();
        // All 200 write the same y, each with its own index as target. Tweens advance in the order
        // they were made, so the last, with target 199, decides the result.
        for (int i = 0; i < 200; ++i) made.push_back(Tween::MoveLocalY(a, float(i), 1));
    });
    // 2 s covers the 0.3 s until the callback and the 1 s that the tweens made there need.
    for (int i = 0; i < 20; ++i) world.Tick(0.1f);
    EXPECT_FALSE(self.IsActive());
    EXPECT_NEAR(last, 0.5f, 1e-5) << "no further calls once it killed itself";
    EXPECT_FALSE(sibling.IsActive());
    ASSERT_EQ(made.size(), 200u);
    EXPECT_FALSE(made.back().IsActive()) << "the tweens made in the callback ran to their end";
    EXPECT_FLOAT_EQ(a->localPosition().y, 199) << "the last one made writes last";
}

}  // namespace

// Tweens left among long runs of finished ones (a formation's tweens done) still run: the first
// and last slots, one between two runs of free slots and one in the last few slots.
TEST_F(TweenTest, TweensAmongFreedSlotsStillRun) {
    std::vector<Transform*> things;
    std::vector<TweenHandle> tweens;
    for (int i = 0; i < 43; ++i) {
        // things[i] and tweens[i] belong together, and the kept indexes below follow this order of
        // creation.
        things.push_back(MakeTransform());
        tweens.push_back(Tween::MoveLocalX(things.back(), 1, 1).SetEase(Ease::Linear));
    }
    const std::vector<size_t> kept = {0, 17, 40, 42};
    for (size_t i = 0; i < tweens.size(); ++i)
        if (std::find(kept.begin(), kept.end(), i) == kept.end()) tweens[i].Kill();
    world.Tick(0.25f);
    // Two ticks instead of one, so the second one also has to find the remaining tweens among the
    // freed slots.
    world.Tick(0.25f);
    for (size_t i = 0; i < things.size(); ++i) {
        const bool running = std::find(kept.begin(), kept.end(), i) != kept.end();
        // The others were killed before the first tick, so they must not have moved from 0.
        EXPECT_NEAR(things[i]->localPosition().x, running ? 0.5f : 0.f, 1e-5) << i;
    }
}
