// Animator: states played by name at a normalised time, speed, enabled, rebind, keys,
// active-flag and colour tracks, layers, states that follow each other, and templates.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/log.h"
#include "tests/engine/anim/anim_test_support.h"

using namespace td;
using namespace animtest;

namespace {

using AnimatorTest = AnimTest;

// playAt and normalizedTime count passes, while dt is in seconds. The states used here are 2 s
// long, so at normal speed one second adds 0.5.
struct TimeCase {
    const char* what;
    const char* state;
    float playAt;
    float dt;
    float normalizedTime;
    float bodyX;  // the position track goes from 0 to 10 over one pass
};

// Normalised time keeps counting passes in a looping state while the pose uses only the fraction:
// 0.25 + 2 s / 2 s = 1.25, which poses like 0.25 and puts the body at 2.5. A one-shot state clamps
// instead: 0.5 + 1 would be 1.5 but is held at 1, with the body at 10.
TEST_F(AnimatorTest, PlaysAtNormalisedTimeAndAdvances) {
    const TimeCase cases[] = {
        {"played at a quarter", "walk", 0.25f, 0, 0.25f, 2.5f},
        {"a second of a 2 s state", "walk", 0.25f, 1, 0.75f, 7.5f},
        {"past the end of a looping state", "walk", 0.25f, 2, 1.25f, 2.5f},
        {"a looping state played at 1.5", "walk", 1.5f, 0, 1.5f, 5},
        {"a one-shot state stops at its end", "once", 0.5f, 2, 1, 10},
        {"a one-shot state played past its end", "once", 3, 0, 1, 10},
        {"the state's own speed", "fast", 0, 0.5f, 0.5f, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig = MakeRig(world, "Anim/runner");
        rig.animator->Play(c.state, 0, c.playAt);
        world.Tick(c.dt);
        AnimatorStateInfo info = rig.animator->GetCurrentStateInfo(0);
        EXPECT_EQ(info.name, c.state);
        EXPECT_NEAR(info.normalizedTime, c.normalizedTime, 1e-5);
        EXPECT_NEAR(rig.body->transform()->localPosition().x, c.bodyX, 1e-4);
        // Holds for "fast" too: a state's own speed makes its time run faster but does not shorten
        // the length it reports.
        EXPECT_FLOAT_EQ(info.length, 2);
        // Removes the rig so that the next case's tick steps only its own.
        DestroyImmediate(rig.root);
    }
}

TEST_F(AnimatorTest, StartsInDefaultStateAndReportsIt) {
    Rig rig = MakeRig(world, "Anim/runner");
    AnimatorStateInfo info = rig.animator->GetCurrentStateInfo();
    EXPECT_EQ(info.name, "idle") << "the layer names its default; it is not the first state";
    EXPECT_TRUE(info.loop);
    EXPECT_FLOAT_EQ(info.length, 1);
    // The default state is 1 s long, so half a second brings the body halfway up its vertical
    // track.
    world.Tick(0.5f);
    EXPECT_NEAR(rig.body->transform()->localPosition().y, 0.5f, 1e-5);
    EXPECT_EQ(rig.animator->GetCurrentStateInfo(1).name, "rest")
        << "a layer without a default starts in its first";
}

TEST_F(AnimatorTest, PlayWithoutTimeKeepsTheCurrentStateGoing) {
    Rig rig = MakeRig(world, "Anim/runner");
    rig.animator->Play("walk", 0, 0.25f);
    world.Tick(0.5f);
    // Naming the state that is already playing, without a time, changes nothing: it stays at 0.25
    // + 0.5 / 2 = 0.5.
    rig.animator->Play("walk");
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 0.5f, 1e-5);
    rig.animator->Play("walk", -1, 0);
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 0, 1e-6)
        << "an explicit time restarts it";
    // The omitted time means "keep going" only for the current state. Here the state changes, so
    // it begins at 0 and half a second of its 2 s gives 0.25.
    rig.animator->Play("once");
    world.Tick(0.5f);
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 0.25f, 1e-5)
        << "another state starts at 0";
}

TEST_F(AnimatorTest, SpeedZeroHoldsThePoseAndSpeedScales) {
    Rig rig = MakeRig(world, "Anim/runner");
    rig.animator->Play("walk", 0, 0.4f);
    rig.animator->speed = 0;
    // These ticks add up to 1.5 s, which would move the state by 0.75 at normal speed.
    for (int i = 0; i < 5; ++i) world.Tick(0.3f);
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 0.4f, 1e-6);
    EXPECT_NEAR(rig.body->transform()->localPosition().x, 4, 1e-5);
    // Moves the body behind the animator's back; the next tick must put it back although the time
    // stands still.
    rig.body->transform()->SetLocalPosition({-3, 0, 0});
    world.Tick(0.3f);
    EXPECT_NEAR(rig.body->transform()->localPosition().x, 4, 1e-5) << "a held pose is still written";

    rig.animator->speed = 2;
    // Speed 2 turns 0.25 s into 0.5 s of the 2 s state: 0.4 + 0.25 = 0.65.
    world.Tick(0.25f);
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 0.65f, 1e-5);
    rig.animator->speed = -1;
    // Playing backwards would have given 0.65 - 0.125 = 0.525, so the unchanged time shows that
    // negative speed acts like zero.
    world.Tick(0.25f);
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 0.65f, 1e-5) << "negative speed holds";
}

TEST_F(AnimatorTest, DisabledHoldsButUpdateByHandAdvances) {
    Rig rig = MakeRig(world, "Anim/runner");
    rig.animator->Play("walk", 0, 0.5f);
    // A step of zero length writes the pose without advancing. Without it, x would not yet be 5
    // when the animator is disabled.
    world.Tick(0);
    rig.animator->SetEnabled(false);
    world.Tick(1);
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 0.5f, 1e-6);
    EXPECT_NEAR(rig.body->transform()->localPosition().x, 5, 1e-5);
    // A call by hand works on a disabled animator: 0.5 + 0.5 / 2 = 0.75, which puts the body at
    // 7.5.
    rig.animator->Update(0.5f);
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 0.75f, 1e-6);
    EXPECT_NEAR(rig.body->transform()->localPosition().x, 7.5f, 1e-5) << "Update(dt) writes the pose";
    rig.animator->SetEnabled(true);
    EXPECT_EQ(rig.animator->GetCurrentStateInfo().name, "walk") << "re-enabling keeps the state";
    world.Tick(0.5f);
    // A looping state that reaches its end exactly reports 1, not 0.
    EXPECT_NEAR(rig.animator->GetCurrentStateInfo().normalizedTime, 1.0f, 1e-6);
}

// Deactivating the object is stronger than disabling the component: both layers lose their states
// and return to their defaults. No tick runs between reactivation and the checks, so the reset
// must already show by then.
TEST_F(AnimatorTest, DeactivatedObjectStartsOverInItsDefaultState) {
    Rig rig = MakeRig(world, "Anim/runner");
    rig.animator->Play("walk", 0, 0.5f);
    rig.animator->Play("wave", 1, 0.5f);
    rig.root->SetActive(false);
    rig.root->SetActive(true);
    EXPECT_EQ(rig.animator->GetCurrentStateInfo(0).name, "idle");
    EXPECT_EQ(rig.animator->GetCurrentStateInfo(1).name, "rest");
    EXPECT_FLOAT_EQ(rig.animator->GetCurrentStateInfo(0).normalizedTime, 0);
    // A state played while the object comes back (as a component's OnEnable would) stays.
    rig.root->SetActive(false);
    rig.animator->Play("once", 0, 0);
    rig.root->SetActive(true);
    EXPECT_EQ(rig.animator->GetCurrentStateInfo(0).name, "once");
}

TEST_F(AnimatorTest, RebindReturnsToDefaultWritesTimeZeroAndFindsChildrenAgain) {
    ScopedLogCapture log;
    Rig rig = MakeRig(world, "Anim/runner");
    // The state animates a child that does not exist yet. The missing child is only warned about,
    // and the failed lookup is remembered until Rebind().
    rig.animator->Play("grow", 0, 0.5f);
    world.Tick(0);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'Late', which does not exist"));
    GameObject* late = world.CreateObject("Late", rig.root->transform());
    world.Tick(0);
    EXPECT_FLOAT_EQ(late->transform()->localScale().x, 1)
        << "children are found when a state is first played";

    rig.animator->Play("walk", 0, 0.5f);
    world.Tick(0);
    // Displaces all three coordinates, so the later check at the origin can pass only if Rebind()
    // writes the default state's first pose itself, without a tick.
    rig.body->transform()->SetLocalPosition({5, 5, 5});
    rig.animator->Rebind();
    AnimatorStateInfo info = rig.animator->GetCurrentStateInfo();
    EXPECT_EQ(info.name, "idle");
    EXPECT_FLOAT_EQ(info.normalizedTime, 0);
    EXPECT_EQ(rig.body->transform()->localPosition(), glm::vec3(0, 0, 0)) << "the pose at time 0, at once";

    rig.animator->Play("grow", 0, 0.5f);
    world.Tick(0);
    EXPECT_NEAR(late->transform()->localScale().x, 4, 1e-5) << "after Rebind the new child is animated";
}

TEST_F(AnimatorTest, LinearAndSteppedKeys) {
    struct KeyCase {
        float t;
        float linearX, stepX, armYaw;
    };
    // The linear track runs from 0 to 8, so 0.99 gives 7.92. The stepped track holds 0, jumps to 4
    // at 0.5 and to 8 at 1; a key takes effect exactly at its time. Played at exactly 1 the state
    // shows its end and does not wrap to its start.
    const KeyCase cases[] = {
        {0, 0, 0, 0},       {0.25f, 2, 0, 180},        {0.5f, 4, 4, 0},
        {0.75f, 6, 4, 180}, {0.99f, 7.92f, 4, 352.8f}, {1, 8, 8, 0},
    };
    Rig rig = MakeRig(world, "Anim/runner");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // One rig serves all the cases because an explicit time restarts even the state that is
        // already playing.
        rig.animator->Play("keys", 0, c.t);
        world.Tick(0);
        EXPECT_NEAR(rig.body->transform()->localPosition().x, c.linearX, 1e-4);
        EXPECT_NEAR(rig.step->transform()->localPosition().x, c.stepX, 1e-5);
        // 0 -> 720 degrees turns twice: the angle per key time, not the shortest way.
        EXPECT_NEAR(rig.arm->transform()->localEulerAngles().y, c.armYaw, 1e-2);
    }
}

TEST_F(AnimatorTest, ActiveFlagTrackShowsAndHidesAChild) {
    struct Counter : Component {
        int enables = 0;
        void OnEnable() override { ++enables; }
    };
    Rig rig = MakeRig(world, "Anim/runner");
    auto* counter = rig.light->AddComponent<Counter>();
    rig.animator->Play("blink", 0, 0);
    world.Tick(0.25f);
    EXPECT_FALSE(rig.light->activeSelf());
    world.Tick(0.3f);
    EXPECT_TRUE(rig.light->activeSelf());
    // The first of the two enables comes from adding the component to an active object, the second
    // from the track showing the child again.
    EXPECT_EQ(counter->enables, 2) << "showing the child runs its OnEnable again";
    rig.animator->Play("blink", 0, 0.2f);
    world.Tick(0);
    EXPECT_FALSE(rig.light->activeSelf()) << "keys of the active flag never blend";
}

TEST_F(AnimatorTest, ColourTrackWritesToTheRendererOfItsObject) {
    Rig rig = MakeRig(world, "Anim/runner");
    // The probe's colour starts at -1 in all four channels, so a channel the track failed to write
    // could not pass the checks below.
    auto* probe = rig.body->AddComponent<TintProbe>();
    rig.animator->Play("tint", 0, 0.5f);
    world.Tick(0);
    EXPECT_NEAR(probe->color.r, 0.5f, 1e-5);
    EXPECT_NEAR(probe->color.g, 0, 1e-5);
    EXPECT_NEAR(probe->color.b, 0.5f, 1e-5);
    EXPECT_NEAR(probe->color.a, 0.75f, 1e-5) << "an rgb key has alpha 1";
}

TEST_F(AnimatorTest, OneShotStateHandsOverToItsFollowerWithTheTimeLeft) {
    Rig rig = MakeRig(world, "Anim/runner");
    rig.animator->Play("get", 0, 0);
    world.Tick(0.25f);
    EXPECT_NEAR(rig.body->transform()->localScale().x, 1.5f, 1e-5);
    // The two steps total 0.75 s. "get" uses up 0.5 s and the remaining 0.25 s goes to the 1 s
    // "idle" within the same tick, hence 0.25 for both its time and the body's height. Dropping
    // the remainder would leave "idle" at 0.
    world.Tick(0.5f);
    AnimatorStateInfo info = rig.animator->GetCurrentStateInfo();
    EXPECT_EQ(info.name, "idle");
    EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-5);
    EXPECT_NEAR(rig.body->transform()->localPosition().y, 0.25f, 1e-5);
    EXPECT_FLOAT_EQ(rig.body->transform()->localScale().x, 2) << "the follower does not animate scale";
}

// Both layers drive the same arm, but through different properties: the yaw comes from "keys" on
// layer 0 and the z position from "wave" on layer 1, so one tick must leave both in place. State
// names belong to a layer, which is why layer 1 does not know "walk".
TEST_F(AnimatorTest, LayersPlayTheirOwnStates) {
    Rig rig = MakeRig(world, "Anim/runner");
    EXPECT_EQ(rig.animator->layerCount(), 2);
    rig.animator->Play("keys", -1, 0.25f);
    rig.animator->Play("wave", 1, 0.5f);
    world.Tick(0);
    EXPECT_EQ(rig.animator->GetCurrentStateInfo(0).name, "keys") << "layer -1 is layer 0";
    EXPECT_NEAR(rig.arm->transform()->localEulerAngles().y, 180, 1e-2);
    EXPECT_NEAR(rig.arm->transform()->localPosition().z, 2, 1e-5);
    EXPECT_FALSE(rig.animator->HasState(1, "walk"));
    EXPECT_TRUE(rig.animator->HasState(0, "walk"));
}

TEST_F(AnimatorTest, UnknownStatesAndMissingControllersAreLoggedNotFatal) {
    ScopedLogCapture log;
    Rig rig = MakeRig(world, "Anim/runner");
    rig.animator->Play("walk", 0, 0.5f);
    // Repeats both mistakes three times to show that the messages do not pile up, and that a
    // refused Play() leaves "walk" running.
    for (int i = 0; i < 3; ++i) {
        rig.animator->Play("nope", 0, 0);
        rig.animator->Play("walk", 5, 0);
    }
    EXPECT_EQ(log->Count("has no state 'nope'"), 1u) << "logged once per name";
    EXPECT_EQ(log->Count("no layer 5"), 1u);
    EXPECT_EQ(rig.animator->GetCurrentStateInfo().name, "walk");

    Rig lost = MakeRig(world, "Anim/absent");
    EXPECT_TRUE(log->Contains(LogLevel::Error, "'Anim/absent' was not found"));
    // With no controller loaded, playing and ticking must do nothing harmful, and the reported
    // state has an empty name.
    lost.animator->Play("walk", 0, 0);
    world.Tick(0.1f);
    EXPECT_EQ(lost.animator->GetCurrentStateInfo().name, "");
}

TEST_F(AnimatorTest, TemplateWithAnimatorPlaysAfterInstantiate) {
    auto tmpl = AssetDatabase::Load<TemplateAsset>("Prefab/Digit");
    ASSERT_TRUE(tmpl && tmpl->root());
    GameObject* a = world.Instantiate(tmpl->root());
    GameObject* b = world.Instantiate(tmpl->root());
    auto* animB = b->GetComponent<Animator>();
    ASSERT_NE(animB, nullptr);
    EXPECT_EQ(animB->controller, "Anim/runner");
    // Only the second copy is told to walk: 0.5 + 0.5 / 2 = 0.75 puts its body at x 7.5. The first
    // stays in the default state, rising to y 0.5 with x still 0, so playback state is not shared
    // through the template.
    animB->Play("walk", 0, 0.5f);
    world.Tick(0.5f);
    EXPECT_NEAR(a->FindChild("Body")->transform()->localPosition().y, 0.5f, 1e-5);
    EXPECT_NEAR(b->FindChild("Body")->transform()->localPosition().x, 7.5f, 1e-4);
    EXPECT_NEAR(a->FindChild("Body")->transform()->localPosition().x, 0, 1e-6)
        << "each copy plays on its own";
}

}  // namespace

namespace {

// Whether a step can only write poses: any event, active-flag track or follower says no.
TEST_F(AnimatorTest, AStepOnlyPosesWithoutEventsActiveFlagsOrFollowers) {
    // The answer concerns the whole controller, not the state being played: "Anim/runner" is asked
    // while still in its default state and says no, since other states of it have an active-flag
    // track or a follower. A controller that cannot be found also says no.
    const struct {
        const char* controller;
        bool onlyPoses;
    } cases[] = {
        {"Anim/poses", true},          {"Anim/poses_event", false}, {"Anim/poses_active", false},
        {"Anim/poses_next", false},    {"Anim/events", false},      {"Anim/runner", false},
        {"Anim/none_such", false},
    };
    ScopedLogCapture log;
    for (const auto& c : cases) {
        Rig rig = MakeRig(world, c.controller);
        EXPECT_EQ(rig.animator->StepOnlyPoses(), c.onlyPoses) << c.controller;
    }
}

// What the shortcut relies on: for such a controller a step between two rebinds leaves nothing
// behind, bit for bit, wherever the animator stood before.
TEST_F(AnimatorTest, ARebindAfterAStepThatOnlyPosesLeavesWhatTheFirstRebindLeft) {
    // Flattens the rig into 34 floats: position, scale and rotation of three objects, then the
    // light's colour. The rotation is taken as the raw quaternion, since a conversion to angles
    // could hide or add small differences.
    auto pose = [](const Rig& r) {
        std::vector<float> out;
        for (GameObject* g : {r.body, r.arm, r.light}) {
            const glm::vec3 p = g->transform()->localPosition(), s = g->transform()->localScale();
            const glm::quat q = g->transform()->localRotation();
            for (float v : {p.x, p.y, p.z, s.x, s.y, s.z, q.w, q.x, q.y, q.z}) out.push_back(v);
        }
        const glm::vec4 tint = r.light->GetComponent<TintProbe>()->color;
        for (float v : {tint.r, tint.g, tint.b, tint.a}) out.push_back(v);
        return out;
    };
    // Seconds played before the first Rebind(), so the result is shown not to depend on where the
    // animator stood. The rigs are moved only by Update(), so those of earlier rounds can stay in
    // the world.
    for (float before : {0.f, 0.3f, 1.7f}) {
        Rig once = MakeRig(world, "Anim/poses"), twice = MakeRig(world, "Anim/poses");
        for (Rig* r : {&once, &twice}) {
            // Needed before pose() is called, because that reads the light's probe without
            // checking for null.
            r->light->AddComponent<TintProbe>();
            r->animator->Play("glow", 0, 0);
            r->animator->Update(before);
        }
        once.animator->Rebind();
        twice.animator->Rebind();
        twice.animator->Update(1.f / 60);
        // Guards the test itself: if the step changed nothing, the equality below would hold
        // without proving anything.
        EXPECT_NE(pose(twice), pose(once)) << "the step moves something";
        twice.animator->Rebind();
        const std::vector<float> a = pose(once), b = pose(twice);
        // The sizes must agree first, as memcmp reads a's length from both arrays.
        ASSERT_EQ(a.size(), b.size());
        // Comparing bytes is stricter than comparing floats: 0 and -0 are equal as numbers but
        // differ here.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "from " << before;
        // The playback position must match as well as the pose, or the two rigs would drift apart
        // on the next step.
        EXPECT_EQ(once.animator->GetCurrentStateInfo(0).name, twice.animator->GetCurrentStateInfo(0).name);
        EXPECT_EQ(once.animator->GetCurrentStateInfo(0).normalizedTime,
                  twice.animator->GetCurrentStateInfo(0).normalizedTime);
    }
}

}  // namespace
