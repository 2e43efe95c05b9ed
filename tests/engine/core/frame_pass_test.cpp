// The frame passes walk only the components that take part in them (Start for the ones not yet
// started, Update and LateUpdate for types that override them), yet keep the enable order and
// the rules for what is enabled, disabled or destroyed while a pass runs.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace td;

namespace {
std::vector<std::string> g_log;

void Log(const Component* c, const char* what) { g_log.push_back(c->name() + "." + what); }

// Logs every frame hook and runs an optional action in each.
class Actor : public Component {
    TD_COMPONENT(Actor, Component)
public:
    std::function<void()> onStart, onUpdate, onLateUpdate;
    void Start() override {
        Log(this, "Start");
        if (onStart) onStart();
    }
    void Update() override {
        Log(this, "Update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        Log(this, "LateUpdate");
        if (onLateUpdate) onLateUpdate();
    }
};

class Quiet : public Component {
    TD_COMPONENT(Quiet, Component)
public:
    void Start() override { Log(this, "Start"); }
};

class LateOnly : public Component {
    TD_COMPONENT(LateOnly, Component)
public:
    void LateUpdate() override { Log(this, "LateUpdate"); }
};

// Gets Update and LateUpdate from its base.
class Heir : public Actor {
    TD_COMPONENT(Heir, Actor)
};

// Update declared private on a macro base, then inherited.
class Hidden : public Component {
    TD_COMPONENT(Hidden, Component)
    void Update() override { Log(this, "Update"); }
};
class HiddenHeir : public Hidden {
    TD_COMPONENT(HiddenHeir, Hidden)
};

// Update declared private on a base without the macro: the override cannot be named from the
// derived class, so the Update pass must be kept for it.
class Bare : public Component {
    void Update() override { Log(this, "Update"); }
};
class BareHeir : public Bare {
    TD_COMPONENT(BareHeir, Bare)
};

// Update overloaded beside the inherited one (as an animator's Update(dt)): no Update pass;
// overloaded and also overridden: the pass.
class Overloaded : public Component {
    TD_COMPONENT(Overloaded, Component)
public:
    using Component::Update;
    void Update(float) { Log(this, "Update(dt)"); }
};
class OverloadedAndOverridden : public Component {
    TD_COMPONENT(OverloadedAndOverridden, Component)
public:
    void Update() override { Log(this, "Update"); }
    void Update(float) { Log(this, "Update(dt)"); }
};

// Derives from a macro class without using the macro itself.
class Unmarked : public Quiet {
public:
    void Update() override { Log(this, "Update"); }
};

// Runs fn the first time only.
std::function<void()> Once(std::function<void()> fn) {
    return [fn = std::move(fn), done = false]() mutable {
        if (done) return;
        done = true;
        fn();
    };
}

class FramePassTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        g_log.clear();
    }
    template <class T>
    T* Make(const std::string& name) {
        return world.CreateObject(name)->AddComponent<T>();
    }
    // The log of one frame.
    std::vector<std::string> Frame() {
        g_log.clear();
        world.Tick(1 / 60.f);
        return g_log;
    }
    World world;
};
}  // namespace

TEST_F(FramePassTest, OverridesAreFoundThroughBasesAndAccessAndOrderIsKept) {
    struct Case {
        Component* c;
        uint8_t hooks;
    } cases[] = {
        {Make<Actor>("actor"), kAllFrameHooks},    {Make<Quiet>("quiet"), 0},
        {Make<LateOnly>("late"), kHookLateUpdate}, {Make<Heir>("heir"), kAllFrameHooks},
        {Make<HiddenHeir>("hidden"), kHookUpdate}, {Make<BareHeir>("bare"), kHookUpdate},
        {Make<Unmarked>("unmarked"), kAllFrameHooks},
        {Make<Overloaded>("overloaded"), 0},       {Make<OverloadedAndOverridden>("both"), kHookUpdate},
    };
    for (const Case& c : cases) EXPECT_EQ(c.c->FrameHooks(), c.hooks) << c.c->Describe();

    const std::vector<std::string> updates = {"actor.Update", "heir.Update", "hidden.Update", "bare.Update",
                                              "unmarked.Update", "both.Update"};
    const std::vector<std::string> lateUpdates = {"actor.LateUpdate", "late.LateUpdate", "heir.LateUpdate"};
    std::vector<std::string> first = {"actor.Start", "quiet.Start", "heir.Start", "unmarked.Start"};
    first.insert(first.end(), updates.begin(), updates.end());
    first.insert(first.end(), lateUpdates.begin(), lateUpdates.end());
    EXPECT_EQ(Frame(), first);
    std::vector<std::string> second = updates;
    second.insert(second.end(), lateUpdates.begin(), lateUpdates.end());
    EXPECT_EQ(Frame(), second);
}

TEST_F(FramePassTest, ChangesDuringStartWaitForTheNextFrame) {
    auto* s = Make<Actor>("s");
    auto* y = Make<Actor>("y");
    auto* z = Make<Actor>("z");
    auto* w = Make<Actor>("w");
    Make<Quiet>("q");
    auto* u = Make<Actor>("u");
    Ref<Actor> rw(w);
    y->SetEnabled(false);
    u->SetEnabled(false);  // re-enabled before the frame: starts once, behind the others
    u->SetEnabled(true);
    s->onStart = [&] {
        y->SetEnabled(true);
        z->SetEnabled(false);
        world.Destroy(w->gameObject());
    };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"s.Start", "q.Start", "u.Start", "s.Update", "u.Update",
                                                 "s.LateUpdate", "u.LateUpdate"}));
    EXPECT_EQ(rw.Get(), nullptr);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"y.Start", "s.Update", "u.Update", "y.Update", "s.LateUpdate",
                                                 "u.LateUpdate", "y.LateUpdate"}));
    z->SetEnabled(true);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"z.Start", "s.Update", "u.Update", "y.Update", "z.Update",
                                                 "s.LateUpdate", "u.LateUpdate", "y.LateUpdate", "z.LateUpdate"}));
}

TEST_F(FramePassTest, ChangesDuringUpdateApplyFromTheNextPass) {
    auto* a = Make<Actor>("a");
    Make<Quiet>("q");
    auto* b = Make<Actor>("b");
    auto* c = Make<Actor>("c");
    auto* d = Make<Actor>("d");
    auto* e = Make<Actor>("e");
    Make<LateOnly>("l");
    Frame();
    b->SetEnabled(false);
    a->onUpdate = Once([&] {
        b->SetEnabled(true);  // started before: joins in LateUpdate
        c->SetEnabled(false);
        world.Destroy(d->gameObject());
        e->SetEnabled(false);  // a new entry: skipped now, behind b from LateUpdate on
        e->SetEnabled(true);
        Make<Actor>("n");  // not started: nothing until next frame's Start
    });
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.Update", "a.LateUpdate", "l.LateUpdate", "b.LateUpdate",
                                                 "e.LateUpdate"}));
    EXPECT_EQ(world.activeComponentCount(), 6u);  // a q b e l n
    EXPECT_EQ(Frame(), (std::vector<std::string>{"n.Start", "a.Update", "b.Update", "e.Update", "n.Update",
                                                 "a.LateUpdate", "l.LateUpdate", "b.LateUpdate", "e.LateUpdate",
                                                 "n.LateUpdate"}));
}

TEST_F(FramePassTest, ChangesDuringLateUpdateApplyFromTheNextFrame) {
    auto* a = Make<Actor>("a");
    auto* b = Make<Actor>("b");
    auto* c = Make<Actor>("c");
    auto* d = Make<Actor>("d");
    Frame();
    d->SetEnabled(false);
    a->onLateUpdate = Once([&] {
        b->SetEnabled(false);
        world.Destroy(c);
        d->SetEnabled(true);
    });
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.Update", "b.Update", "c.Update", "a.LateUpdate"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.Update", "d.Update", "a.LateUpdate", "d.LateUpdate"}));
}

TEST_F(FramePassTest, OrderSurvivesCompactionOfStaleEntries) {
    // Enough churn that the lists are compacted at the end of a frame.
    std::vector<Actor*> actors;
    std::vector<Quiet*> quiet;
    for (int i = 0; i < 60; ++i) {
        actors.push_back(Make<Actor>("k" + std::to_string(i)));
        quiet.push_back(Make<Quiet>("q" + std::to_string(i)));
    }
    Frame();
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) {
        world.Destroy(quiet[size_t(i)]);
        if (i % 3 == 0) world.Destroy(actors[size_t(i)]->gameObject());
        else if (i % 3 == 1) actors[size_t(i)]->SetEnabled(false);
    }
    Frame();
    EXPECT_EQ(world.activeComponentCount(), 20u);
    for (int i = 1; i < 60; i += 3) actors[size_t(i)]->SetEnabled(true);  // back, behind the rest
    for (int i = 2; i < 60; i += 3) expected.push_back("k" + std::to_string(i) + ".Update");
    for (int i = 1; i < 60; i += 3) expected.push_back("k" + std::to_string(i) + ".Update");
    std::vector<std::string> updates;
    for (const std::string& s : Frame())
        if (s.ends_with(".Update")) updates.push_back(s);
    EXPECT_EQ(updates, expected);
}

TEST_F(FramePassTest, AComponentKnowsItsSizeOnlyForTheTypeThatDeclaredItself) {
    // Warming an object ahead of use reads this many bytes of each component; a class derived
    // without the macro must not answer with its base's size.
    EXPECT_EQ(Make<Actor>("actor")->FootprintBytes(), sizeof(Actor));
    EXPECT_EQ(Make<Unmarked>("unmarked")->FootprintBytes(), 0u);
}
