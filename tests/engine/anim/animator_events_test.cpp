// Animation events: each fires once per pass over its time, whatever the step, never when a
// state is played past it; they reach the first component that accepts the method; a method
// nobody accepts is logged once; an event that switches the state drops the rest of the step.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/engine/anim/anim_test_support.h"

using namespace td;
using namespace animtest;

namespace {

using AnimatorEventsTest = AnimTest;

// playAt is a normalised time, where 3.8 means 80% into the fourth pass; the steps are seconds
// handed to World::Tick.
struct EventCase {
    const char* what;
    const char* state;
    float playAt;
    std::vector<float> steps;
    std::vector<std::string> expected;
};

// The "pulse" state lasts 1 s, so one step of 2.6 s covers two full passes and 0.6 of a third: 3 +
// 3 + 2 events, in time order. Starting at 3.8, a 0.5 s step ends at 4.3 and meets only the first
// event of the next pass. In "edges", landing on a pass boundary fires the end event and then the
// start event of the next pass.
TEST_F(AnimatorEventsTest, EventsFireOncePerPassOverTheirTime) {
    const std::vector<std::string> pass = {"OnInt 1", "OnFloat 0.5", "OnText c"};
    const EventCase cases[] = {
        {"small steps over one pass", "pulse", 0, std::vector<float>(10, 0.1f), pass},
        {"one step over two and a half passes",
         "pulse",
         0,
         {2.6f},
         {"OnInt 1", "OnFloat 0.5", "OnText c", "OnInt 1", "OnFloat 0.5", "OnText c", "OnInt 1",
          "OnFloat 0.5"}},
        {"played past two events", "pulse", 0.6f, {0.3f, 0.05f}, {"OnText c"}},
        {"played exactly at an event, then held", "pulse", 0.5f, {0, 0, 0.1f}, {"OnFloat 0.5"}},
        {"played at a later pass", "pulse", 3.8f, {0.5f}, {"OnInt 1"}},
        {"events at both ends of a looping state",
         "edges",
         0,
         {0.5f, 0.5f, 0.5f, 0.5f},
         {"OnInt 0", "OnInt 100", "OnInt 0", "OnInt 100", "OnInt 0"}},
        {"an event that plays another state drops the rest", "switch", 0, {1, 1}, {"GoRest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig = MakeRig(world, "Anim/events");
        auto* log = rig.root->AddComponent<EventLog>();
        rig.animator->Play(c.state, 0, c.playAt);
        for (float dt : c.steps) world.Tick(dt);
        EXPECT_EQ(log->calls, c.expected);
        // The world is shared by all the cases, so a rig left behind would go on being stepped by
        // the later ticks.
        DestroyImmediate(rig.root);
    }
}

// With the component disabled, Update() is the only thing that moves it. A step of 0.6 crosses the
// first two events of "pulse" and stops short of the third.
TEST_F(AnimatorEventsTest, StepByHandFiresEventsToo) {
    Rig rig = MakeRig(world, "Anim/events");
    auto* log = rig.root->AddComponent<EventLog>();
    rig.animator->SetEnabled(false);
    rig.animator->Play("pulse", 0, 0);
    rig.animator->Update(0.6f);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"OnInt 1", "OnFloat 0.5"}));
}

// Components are asked in the order they were added: the log refuses "Shared", the first Taker
// accepts it with the argument 9, and the second Taker is not asked to handle it.
TEST_F(AnimatorEventsTest, FirstComponentThatAcceptsTakesTheEvent) {
    struct Taker : Component {
        std::vector<int> got;
        bool InvokeEventMethod(const std::string& m, const EventArg& a) override {
            if (m != "Shared") return false;
            got.push_back(a.i);
            return true;
        }
    };
    Rig rig = MakeRig(world, "Anim/events");
    auto* log = rig.root->AddComponent<EventLog>();  // does not know "Shared"
    auto* first = rig.root->AddComponent<Taker>();
    auto* second = rig.root->AddComponent<Taker>();
    rig.animator->Play("shared", 0, 0);
    world.Tick(1);
    EXPECT_EQ(first->got, std::vector<int>{9});
    EXPECT_TRUE(second->got.empty());
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(AnimatorEventsTest, UnknownMethodIsLoggedOnceAndPlayGoesOn) {
    ScopedLogCapture capture;
    Rig rig = MakeRig(world, "Anim/events");
    auto* log = rig.root->AddComponent<EventLog>();
    rig.animator->Play("mystery", 0, 0);
    // Thirty steps of 0.1 s make three passes. The known event arrives three times while the
    // warning appears once, so the unknown method neither floods the log nor stops the state.
    for (int i = 0; i < 30; ++i) world.Tick(0.1f);
    EXPECT_EQ(capture->Count("no component accepts animation event 'NoSuchMethod'"), 1u);
    EXPECT_TRUE(capture->Contains(LogLevel::Warning, "state 'mystery'"));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"OnInt 4", "OnInt 4", "OnInt 4"}));
}

TEST_F(AnimatorEventsTest, ThrowingEventMethodIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Component {
        bool InvokeEventMethod(const std::string& m, const EventArg&) override {
            if (m == "OnInt") throw std::runtime_error("digit rig broke");
            return false;
        }
    };
    ScopedLogCapture capture;
    Rig rig = MakeRig(world, "Anim/events");
    // Added before the log, so it is offered OnInt first. Its exception uses that event up: the
    // log does not receive OnInt 1, but still gets the two later events.
    rig.root->AddComponent<Thrower>();
    auto* log = rig.root->AddComponent<EventLog>();
    rig.animator->Play("pulse", 0, 0);
    world.Tick(1);
    EXPECT_TRUE(capture->Contains(LogLevel::Error, "digit rig broke"));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"OnFloat 0.5", "OnText c"}));
}

TEST_F(AnimatorEventsTest, StateFromAClipAssetPlaysItsEventsThenItsFollower) {
    Rig rig = MakeRig(world, "Anim/events");
    auto* log = rig.root->AddComponent<EventLog>();
    rig.animator->Play("hop", 0, 0);
    world.Tick(0.25f);
    EXPECT_NEAR(rig.root->transform()->localScale().x, 1.5f, 1e-5);
    // This step crosses the end of "hop". The scale then reads 2, not the 1.5 seen after the first
    // step, so the clip's end is applied even though no step lands on it.
    world.Tick(0.5f);
    EXPECT_EQ(rig.animator->GetCurrentStateInfo().name, "rest");
    EXPECT_EQ(log->calls, std::vector<std::string>{"OnText popped"});
    EXPECT_FLOAT_EQ(rig.root->transform()->localScale().x, 2);
}

}  // namespace
