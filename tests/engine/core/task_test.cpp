// Staged tasks: waits in game time, frames and end of frame; stopping with the host;
// nested tasks; exceptions logged with the host's name.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace td;

namespace {
class Host : public Component {
    TD_COMPONENT(Host, Component)
};

struct Trace {
    std::vector<std::string> events;
};

Task Sub(Trace& t) {
    t.events.push_back("sub-begin");
    co_await NextFrame();
    t.events.push_back("sub-end");
}

Task Steps(Trace& t) {
    t.events.push_back("begin@" + std::to_string(Time::frameCount()));
    co_await Wait(0.5f);
    t.events.push_back("waited@" + std::to_string(Time::frameCount()));
    co_await Sub(t);
    t.events.push_back("after-sub@" + std::to_string(Time::frameCount()));
    co_await EndOfFrame();
    t.events.push_back("eof@" + std::to_string(Time::frameCount()));
}

Task Forever(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame();
    }
}

Task Throws() {
    co_await NextFrame();
    throw std::runtime_error("task failed");
}
}  // namespace

TEST(Tasks, WaitsResumeInGameTimeAndNestedTasksRunInside) {
    Time::Reset();
    World world;
    auto* h = world.CreateObject("H")->AddComponent<Host>();
    Trace t;
    h->StartCoroutine(Steps(t));
    ASSERT_EQ(t.events.size(), 1u) << "runs at once up to its first wait";
    for (int i = 0; i < 40; ++i) world.Tick(1 / 60.f);
    // 30 frames of 1/60 s make 0.5 s: resumed on frame 30, not 31.
    EXPECT_EQ(t.events, (std::vector<std::string>{"begin@0", "waited@30", "sub-begin", "sub-end", "after-sub@31",
                                                  "eof@31"}));
}

TEST(Tasks, StopWithHostDeactivationAndDestructionNotWithDisable) {
    World world;
    auto* go = world.CreateObject("H");
    auto* h = go->AddComponent<Host>();
    int n = 0;
    TaskHandle handle = h->StartCoroutine(Forever(n));
    world.Tick(0.1f);
    EXPECT_EQ(n, 2);
    h->SetEnabled(false);
    world.Tick(0.1f);
    EXPECT_EQ(n, 3) << "disabling the host alone does not stop its tasks";
    go->SetActive(false);
    world.Tick(0.1f);
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(handle.Running());
    go->SetActive(true);
    h->SetEnabled(true);
    int m = 0;
    h->StartCoroutine(Forever(m));
    world.Destroy(go);
    world.Tick(0.1f);
    world.Tick(0.1f);
    EXPECT_EQ(m, 2) << "destruction waits for the end of the frame, then the task stops";
    EXPECT_EQ(world.tasks().Count(), 0u);
}

TEST(Tasks, StopThroughHandleAndInactiveHostRefuses) {
    ScopedLogCapture log;
    World world;
    auto* go = world.CreateObject("H");
    auto* h = go->AddComponent<Host>();
    int n = 0;
    TaskHandle handle = h->StartCoroutine(Forever(n));
    h->StopCoroutine(handle);
    world.Tick(0.1f);
    EXPECT_EQ(n, 1);
    go->SetActive(false);
    TaskHandle refused = h->StartCoroutine(Forever(n));
    EXPECT_FALSE(refused.Running());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "inactive"));
}

TEST(Tasks, ExceptionIsLoggedWithHostAndGameGoesOn) {
    ScopedLogCapture log;
    World world;
    auto* h = world.CreateObject("Loader")->AddComponent<Host>();
    h->StartCoroutine(Throws());
    int n = 0;
    h->StartCoroutine(Forever(n));
    world.Tick(0.1f);
    world.Tick(0.1f);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Host on 'Loader'"));
    EXPECT_TRUE(log->Contains("task failed"));
    EXPECT_EQ(n, 3);
}

TEST(Tasks, TaskThatDeactivatesItsOwnHostStopsSafely) {
    World world;
    auto* go = world.CreateObject("H");
    auto* h = go->AddComponent<Host>();
    int after = 0;
    auto selfStop = [](GameObject* g, int& a) -> Task {
        co_await NextFrame();
        g->SetActive(false);
        ++a;  // still runs: the task ends at its next wait
        co_await NextFrame();
        ++a;
    };
    h->StartCoroutine(selfStop(go, after));
    world.Tick(0.1f);
    world.Tick(0.1f);
    EXPECT_EQ(after, 1);
}

// However a host's earlier tasks ended (on their own, thrown, through their handle, at once
// before any wait), the ones still running stop with the host, and other hosts' go on. A host
// made in the slot of a destroyed one starts with none of its tasks.
TEST(Tasks, HostStillStopsItsRunningTasksAfterOthersOfItsTasksEnded) {
    ScopedLogCapture log;
    World world;
    auto* go = world.CreateObject("H");
    auto* h = go->AddComponent<Host>();
    auto* other = world.CreateObject("Other")->AddComponent<Host>();
    auto once = []() -> Task { co_return; };
    auto oneFrame = []() -> Task { co_await NextFrame(); };
    int n = 0, m = 0;
    h->StartCoroutine(once());
    h->StartCoroutine(oneFrame());
    h->StartCoroutine(Throws());
    h->StopCoroutine(h->StartCoroutine(Forever(m)));
    TaskHandle live = h->StartCoroutine(Forever(n));
    TaskHandle elsewhere = other->StartCoroutine(Forever(m));
    world.Tick(0.1f);
    world.Tick(0.1f);
    ASSERT_TRUE(live.Running());
    go->SetActive(false);
    world.Tick(0.1f);
    EXPECT_FALSE(live.Running());
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(elsewhere.Running());

    world.Destroy(go);
    world.Tick(0.1f);
    auto* next = world.CreateObject("Next")->AddComponent<Host>();
    TaskHandle fresh = next->StartCoroutine(Forever(n));
    next->gameObject()->SetActive(false);
    EXPECT_FALSE(fresh.Running());
    EXPECT_TRUE(elsewhere.Running());
    EXPECT_EQ(world.tasks().Count(), 1u);
}

// Frames skip the tasks when none is due; a wait begun at any point (a task started later with a
// shorter wait, one started from inside another, a wait for the end of the frame begun inside a
// timed resume) still ends on its own frame.
TEST(Tasks, EveryWaitEndsOnItsFrameWhateverWasWaitingBefore) {
    Time::Reset();
    World world;
    auto* h = world.CreateObject("H")->AddComponent<Host>();
    std::vector<std::string> log;
    auto mark = [&log](const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount())); };
    auto waitThen = [&mark](float seconds, std::string name) -> Task {
        co_await Wait(seconds);
        mark(name);
    };
    auto nested = [&mark, h, waitThen]() -> Task {
        co_await Wait(0.1f);
        mark("outer");
        h->StartCoroutine(waitThen(0.05f, "inner"));
        co_await EndOfFrame();
        mark("outer-eof");
        co_await NextFrame();
        mark("outer-next");
    };
    h->StartCoroutine(waitThen(2.f, "long"));
    for (int i = 0; i < 3; ++i) world.Tick(1 / 60.f);
    h->StartCoroutine(waitThen(0.05f, "short"));  // 3 frames from frame 3
    h->StartCoroutine(nested());                   // 6 frames from frame 3
    for (int i = 0; i < 130; ++i) world.Tick(1 / 60.f);
    EXPECT_EQ(log, (std::vector<std::string>{"short@6", "outer@9", "outer-eof@9", "outer-next@10", "inner@12",
                                             "long@120"}));
    EXPECT_EQ(world.tasks().Count(), 0u);
}
