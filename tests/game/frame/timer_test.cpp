/*
 * Drives timers by feeding them frame lengths by hand, so every firing can be worked out exactly.
 * The manager subscribes to the global update in Init, counts time only after Play, and lets go of
 * the update in Depose. Most tests use a manager of their own with plain counters as targets, and
 * several change the list from inside a callback, while it is being walked. The last test uses the
 * hub's manager and a component that is destroyed under its timer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "game/frame/timer_manager.h"

namespace td::test {
namespace {

struct Counter {
    // Counts first and then calls the hook, so a firing is recorded even when the hook removes the
    // timer.
    void OnFire(MyTimer& t) {
        ++fired;
        if (onFire) onFire(t);
    }
    void OnOther(MyTimer&) { ++other; }
    int fired = 0;
    int other = 0;
    std::function<void(MyTimer&)> onFire;
};

// A timer manager on its own, brought up and started the way the hub does it.
class TimerTest : public ::testing::Test {
  protected:
    TimerTest() {
        // The globals are reset before Init because Init subscribes to them; the other way round
        // the subscription would be lost.
        Globals::ResetForTests();
        timers.Init();
        timers.Play();
    }
    ~TimerTest() override {
        // Unsubscribes while the globals it subscribed to are still in place, and before the
        // manager itself is destroyed.
        timers.Depose();
        Globals::ResetForTests();
    }
    static TimerHandler Fire(Counter& c) { return TimerHandler::Bind<&Counter::OnFire>(&c); }

    TimerManager timers;
};

TEST_F(TimerTest, FiringTable) {
    struct Case {
        const char* name;
        float interval;
        int loop;
        std::vector<float> frames;
        std::vector<int> firedAfter;  // firings after each frame step
        std::vector<int> countAfter;  // listed timers after each frame step
    };
    // In the endless row the time reaches 1.0 on the second and fourth steps, and the last step of
    // 1.0 is a full interval by itself, giving 0, 1, 1, 2, 3. After the 2.5 s frame the count
    // restarts from zero, so two more half seconds are needed for the second firing.
    const std::vector<Case> cases = {
        {"one shot of 2 s fires on the 4th half-second step",
         2,
         1,
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
         {0, 0, 0, 1, 1},
         {1, 1, 1, 0, 0}},
        {"endless 1 s timer", 1, -1, {0.5f, 0.5f, 0.5f, 0.5f, 1.0f}, {0, 1, 1, 2, 3}, {1, 1, 1, 1, 1}},
        {"a 2.5 s frame fires once and drops the rest", 1, -1, {2.5f, 0.5f, 0.5f}, {1, 1, 2}, {1, 1, 1}},
        {"three firings, then removed", 1, 3, {1, 1, 1, 1}, {1, 2, 3, 3}, {1, 1, 0, 0}},
        {"loop 0 never fires and stays", 1, 0, {1, 5}, {0, 0}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one manager, and a timer left from the previous row would point at a
        // counter that no longer exists.
        timers.RemoveAllTimer();
        Counter counter;
        timers.Regist(Fire(counter), c.interval, c.loop);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            Globals::Instance().update.Invoke(c.frames[i]);  // the hub's frame step drives it
            EXPECT_EQ(counter.fired, c.firedAfter[i]) << "after step " << i + 1;
            EXPECT_EQ(timers.Count(), c.countAfter[i]) << "after step " << i + 1;
        }
    }
}

TEST_F(TimerTest, RegistVariants) {
    Counter c;
    auto oneShot = timers.Regist(Fire(c), 1);
    EXPECT_EQ(oneShot->loop, 1);
    EXPECT_FALSE(oneShot->isStop);
    // A ready-made record is listed as it is, including its paused state, and the same pointer
    // comes back to the caller.
    auto record = std::make_shared<MyTimer>(Fire(c), 1, 2, true);
    EXPECT_EQ(timers.Regist(record), record);
    EXPECT_EQ(timers.Count(), 2);
    EXPECT_EQ(timers.timers().back(), record) << "appended unchanged";
    EXPECT_TRUE(record->isStop);

    MyTimer empty;
    EXPECT_FALSE(empty.callback);
    EXPECT_EQ(empty.loop, 0);
    EXPECT_EQ(empty.interval, 0);
    EXPECT_FALSE(empty.isStop);
}

TEST_F(TimerTest, PausedTimerKeepsItsTimeAndStoppedManagerAccumulatesNothing) {
    Counter c;
    auto t = timers.Regist(Fire(c), 1, -1);
    // The 0.6 s is kept through the pause and the 5 s step adds nothing, so 0.4 s more completes
    // the interval.
    timers.OnUpdate(0.6f);
    t->isStop = true;
    timers.OnUpdate(5);
    EXPECT_EQ(c.fired, 0);
    EXPECT_FLOAT_EQ(t->elapsed(), 0.6f);
    t->isStop = false;
    timers.OnUpdate(0.4f);
    EXPECT_EQ(c.fired, 1);

    timers.Stop();
    // The firing left the timer at zero. Had this step counted, the next 0.9 s would bring it to
    // 1.8 and fire it.
    timers.OnUpdate(0.9f);
    EXPECT_FLOAT_EQ(t->elapsed(), 0.0f);
    timers.Play();
    timers.OnUpdate(0.9f);
    EXPECT_EQ(c.fired, 1);
}

TEST_F(TimerTest, RemovalByRecordByCallbackAndAll) {
    Counter a, b;
    auto t1 = timers.Regist(Fire(a), 1, -1);
    timers.Regist(Fire(a), 2, -1);
    timers.Regist(TimerHandler::Bind<&Counter::OnOther>(&a), 1, -1);
    timers.Regist(Fire(b), 1, -1);
    // Matches on object and method together and removes every timer that fits, whatever its
    // interval.
    timers.RemoveTimer(Fire(a));
    EXPECT_EQ(timers.Count(), 2) << "both timers of a.OnFire go, a.OnOther and b.OnFire stay";
    timers.RemoveTimer(t1);  // no longer listed: nothing happens
    EXPECT_EQ(timers.Count(), 2);
    timers.OnUpdate(1);
    EXPECT_EQ(a.fired, 0);
    EXPECT_EQ(a.other, 1);
    EXPECT_EQ(b.fired, 1);
    timers.RemoveAllTimer();
    EXPECT_EQ(timers.Count(), 0);
}

TEST_F(TimerTest, CallbackMayEndItsTimerOrAddAnother) {
    Counter c, added;
    c.onFire = [&](MyTimer& t) {
        // Ends the timer by marking its record, and adds another while the walk is still going on.
        t.isDelete = true;
        timers.Regist(Fire(added), 0.5f, 1);
    };
    timers.Regist(Fire(c), 1, -1);
    timers.OnUpdate(1);
    EXPECT_EQ(c.fired, 1);
    EXPECT_EQ(timers.Count(), 1) << "the endless timer ended itself; the new one is listed";
    // The step was a full second, twice the new timer's interval, so ticking it in the same walk
    // would have fired it at once.
    EXPECT_FLOAT_EQ(timers.timers()[0]->elapsed(), 0.0f) << "a timer added in the walk is not ticked in it";
    timers.OnUpdate(0.5f);
    EXPECT_EQ(added.fired, 1);
    EXPECT_EQ(timers.Count(), 0);
}

TEST_F(TimerTest, CallbackRemovingOtherTimersDuringTheWalk) {
    // Walked newest first: "last" fires and removes itself and "first"; "middle" is still
    // ticked once, "first" never.
    Counter first, middle, last;
    // The order of registration matters: the walk starts at the newest, so the last one acts
    // before the other two have been ticked.
    auto firstTimer = timers.Regist(Fire(first), 1, -1);
    timers.Regist(Fire(middle), 1, -1);
    auto lastTimer = timers.Regist(Fire(last), 1, -1);
    last.onFire = [&](MyTimer&) {
        // Removes an entry the walk has not reached yet, and then the one it is standing on;
        // neither may make it skip the middle timer.
        timers.RemoveTimer(firstTimer);
        timers.RemoveTimer(lastTimer);
    };
    timers.OnUpdate(1);
    EXPECT_EQ(last.fired, 1);
    EXPECT_EQ(middle.fired, 1);
    EXPECT_EQ(first.fired, 0);
    EXPECT_EQ(timers.Count(), 1);

    Counter clearer;
    clearer.onFire = [&](MyTimer&) { timers.RemoveAllTimer(); };
    timers.Regist(Fire(clearer), 1, -1);
    // The middle timer restarted from zero after its first firing and would be due again in this
    // step, but the newer timer clears the list before its turn.
    timers.OnUpdate(1);
    EXPECT_EQ(clearer.fired, 1);
    EXPECT_EQ(middle.fired, 1) << "removed by the newer timer before its turn";
    EXPECT_EQ(timers.Count(), 0);
}

TEST_F(TimerTest, InitStartsPausedAndDeposeUnsubscribes) {
    // A second manager subscribed beside the fixture's own, which has no timers and so does not
    // affect the counts.
    TimerManager fresh;
    fresh.Init();
    Counter c;
    fresh.Regist(Fire(c), 1, -1);
    Globals::Instance().update.Invoke(1);
    EXPECT_EQ(c.fired, 0) << "paused until Play";
    fresh.Play();
    Globals::Instance().update.Invoke(1);
    EXPECT_EQ(c.fired, 1);
    fresh.Depose();
    Globals::Instance().update.Invoke(1);
    EXPECT_EQ(c.fired, 1);
}

class OwnedTimerTest : public FrameTest {};

// A component and not a plain counter, so that the handler has an owner whose destruction can be
// noticed.
class TimedComponent : public Component {
    TD_COMPONENT(TimedComponent, Component)
  public:
    void OnFire(MyTimer&) { ++fired; }
    int fired = 0;
};

TEST_F(OwnedTimerTest, TimerOfADestroyedComponentEndsWithoutFiring) {
    StartHub();
    TimerManager* timers = Globals::Instance().timerManager();
    ASSERT_NE(timers, nullptr);
    EXPECT_FALSE(timers->isStop()) << "the hub started it";
    auto* comp = GameObject::Create("Loading")->AddComponent<TimedComponent>();
    timers->Regist(TimerHandler::Bind<&TimedComponent::OnFire>(comp), 0.1f, -1);
    // Stops between the first firing at 0.1 s and the second at 0.2 s, so exactly one is expected.
    RunUntilTime(0.15);
    EXPECT_EQ(comp->fired, 1);
    Destroy(comp->gameObject());
    Frames(12);
    // Only the list is checked, because the component has been freed by now. Its timer was
    // endless, so the count reaches 0 only if the owner's end removes it.
    EXPECT_EQ(timers->Count(), 0);
}

}  // namespace
}  // namespace td::test
