/*
 * Checks the hub that Main brings up: which managers and services it makes, the order in which
 * they start, update and go away, and the shared services it offers, such as vibration, the game
 * screen and the scene change. Fakes report their calls through Trace() into a list owned by the
 * running test, which is then compared as a whole. Factories must be registered before StartHub(),
 * because the hub makes its managers inside that call. Tests that need no managers use
 * Globals::Instance() directly and drive it with Update().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "frame_fixture.h"
#include "game/frame/coroutine_helper.h"
#include "game/frame/timer_manager.h"
#include "game/ui/game_ui_install.h"
#include "game/ui/ui_root.h"

namespace td::test {
namespace {

// Points at the running test's list without owning it; while it is null, Trace() drops what it is
// given.
std::vector<std::string>* g_trace = nullptr;
void Trace(const std::string& s) {
    if (g_trace) g_trace->push_back(s);
}

// The constructor leaves no trace line, so the order in which managers are made shows only in
// ManagerKeys(), while the trace gives the order of Init and Depose.
class FakeManager : public ManagerBase {
  public:
    explicit FakeManager(std::string key) : m_key(std::move(key)) {}
    void Init() override { Trace("Init " + m_key); }
    void Depose() override { Trace("Depose " + m_key); }

  private:
    std::string m_key;
};

// Records the canvas it was made with, as the view manager will.
class FakeUiManager : public FakeManager {
  public:
    explicit FakeUiManager(const ManagerContext& ctx) : FakeManager("UIManager"), canvas(ctx.uiCanvas) {}
    Transform* canvas;
};

// Subscribes itself to the hub's update in Init and does not unsubscribe in Dispose, so a
// subscription that outlasts the hub's root is expected with this fake.
class FakeEffects : public MngBase {
  public:
    void OnUpdate(float) { Trace("effects update"); }
    void Dispose() override { Trace("Dispose effects"); }

  protected:
    void Init() override {
        Trace("effects made");
        Globals::Instance().update += FloatValueHandler::Bind<&FakeEffects::OnUpdate>(this);
    }
};

// A component and not a plain struct, because the test that uses it needs a subscriber whose
// destruction the hub can notice.
class Ticker : public Component {
    TD_COMPONENT(Ticker, Component)
  public:
    void Tick(float) { ++ticks; }
    int ticks = 0;
};

class FakeGameView : public Component {
    TD_COMPONENT(FakeGameView, Component)
};

// Keeps the length of each request in milliseconds, so a test can check both how many came through
// and which kind they were.
class CountingVibration : public IVibrationService {
  public:
    void Vibrate(int64_t ms) override { calls.push_back(ms); }
    std::vector<int64_t> calls;
};

class HubTest : public FrameTest {
  protected:
    HubTest() { g_trace = &trace; }
    // The base fixture destroys the world after this, and managers deposed then still call
    // Trace(). The list is gone by that time, so the pointer must be cleared here.
    ~HubTest() override { g_trace = nullptr; }
    std::vector<std::string> trace;
};

ManagerFactories::Factory Fake(const std::string& key) {
    // The key is captured by value because the factory runs later, when the temporary string made
    // from the caller's literal no longer exists.
    return [key](const ManagerContext&) { return std::make_unique<FakeManager>(key); };
}

TEST_F(HubTest, ManagersAreMadeInitialisedAndDeposedInTheFixedOrder) {
    // Registered in a scrambled order on purpose: the hub's order is its own.
    ScopedManagerFactory config("ConfigManager", Fake("ConfigManager"));
    ScopedManagerFactory assets("AssetsManager", Fake("AssetsManager"));
    ScopedManagerFactory audio("AudioManager", Fake("AudioManager"));
    ScopedManagerFactory ui("UIManager", Fake("UIManager"));
    ScopedFrameServiceFactory effects(Globals::EffectManagerKey, [](const ManagerContext&) {
        return std::unique_ptr<MngBase>(MngBase::Create<FakeEffects>());
    });
    Main* main = StartHub();
    Globals& hub = Globals::Instance();
    EXPECT_EQ(hub.ManagerKeys(), (std::vector<std::string>{"TimerManager", "UIManager", "AudioManager",
                                                           "AssetsManager", "ConfigManager"}));
    // Five keys but only four Init lines: the timer manager is the real one from the frame fixture
    // and writes no trace.
    EXPECT_EQ(trace, (std::vector<std::string>{"effects made", "Init UIManager", "Init AudioManager",
                                               "Init AssetsManager", "Init ConfigManager"}))
        << "services exist before any manager's Init";
    ASSERT_NE(hub.coroutineHelper(), nullptr);
    EXPECT_EQ(hub.coroutineHelper()->parentObj(), main);
    ASSERT_NE(hub.msgMng(), nullptr);
    EXPECT_NE(hub.effectMng<FakeEffects>(), nullptr);
    EXPECT_EQ(hub.mono(), main);
    EXPECT_TRUE(main->gameObject()->dontDestroyOnLoad());

    trace.clear();
    // Destroyed at once, so that the Depose lines are already there when the trace is compared.
    DestroyImmediate(main->gameObject());
    // Managers are deposed in the order they were initialised, not in reverse.
    EXPECT_EQ(trace, (std::vector<std::string>{"Depose UIManager", "Depose AudioManager",
                                               "Depose AssetsManager", "Depose ConfigManager"}))
        << "neither the bus nor the effect manager is disposed";
    EXPECT_EQ(hub.update.Count(), 1u) << "the timer manager unsubscribed, the effect manager stays";
}

TEST_F(HubTest, TypedGettersAndAbsentManagers) {
    StartHub();
    Globals& hub = Globals::Instance();
    EXPECT_EQ(hub.ManagerKeys(), (std::vector<std::string>{"TimerManager"}))
        << "keys without a module are skipped";
    EXPECT_NE(hub.timerManager(), nullptr);
    // The timer manager exists under this key, so the null comes from the type check and not from
    // a missing entry.
    EXPECT_EQ(hub.GetManager<FakeManager>(AppConst::TimerManager), nullptr) << "another type yields nothing";
    EXPECT_EQ(hub.FindManager(AppConst::UIManager), nullptr);
    EXPECT_EQ(hub.effectMng<FakeEffects>(), nullptr);
}

TEST_F(HubTest, FrameUpdateRunsEffectsThenTimers) {
    ScopedFrameServiceFactory effects(Globals::EffectManagerKey, [](const ManagerContext&) {
        return std::unique_ptr<MngBase>(MngBase::Create<FakeEffects>());
    });
    StartHub();
    struct Probe {
        void OnFire(MyTimer&) { Trace("timer"); }
    } probe;
    Globals::Instance().timerManager()->Regist(TimerHandler::Bind<&Probe::OnFire>(&probe), 0, 1);
    // Removes the "effects made" line of the start-up, so that only the one frame is compared.
    trace.clear();
    Frames(1);
    // The order matters to timer callbacks: when one fires, the effects have already been updated
    // for that frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"effects update", "timer"}));
}

TEST_F(HubTest, UpdateSubscribersAreCalledInOrderAndDeadOnesDropped) {
    Globals& hub = Globals::Instance();
    struct Sub {
        void Tick(float dt) { Trace(name + " " + std::to_string(dt)); }
        std::string name;
    } a{"a"}, b{"b"};
    hub.update += FloatValueHandler::Bind<&Sub::Tick>(&a);
    hub.update += FloatValueHandler::Bind<&Sub::Tick>(&b);
    hub.Update(0.5f);
    // The handler is bound anew and still removes the first one, so handlers compare by object and
    // method and no token has to be kept.
    hub.update -= FloatValueHandler::Bind<&Sub::Tick>(&a);
    hub.Update(0.25f);
    EXPECT_EQ(trace, (std::vector<std::string>{"a 0.500000", "b 0.500000", "b 0.250000"}));

    Ticker* t = GameObject::Create("T")->AddComponent<Ticker>();
    hub.update += FloatValueHandler::Bind<&Ticker::Tick>(t);
    hub.Update(0.1f);
    EXPECT_EQ(t->ticks, 1);
    // No frame runs between this and the next Update(), so the hub itself must notice the dead
    // component while calling its subscribers.
    Destroy(t->gameObject());
    hub.Update(0.1f);  // would call into a destroyed component
    EXPECT_EQ(t->ticks, 1);
    // Only b is left: a was removed by hand and the ticker was dropped by the last Update().
    EXPECT_EQ(hub.update.Count(), 1u);
}

// DuanShock() opens a window of 0.1 s in which further calls are ignored. The window is counted
// down by the time passed to Update(), so the two steps of 0.05 s close it no matter how long the
// test really takes.
TEST_F(HubTest, Vibrations) {
    auto vibration = std::make_shared<CountingVibration>();
    auto previous = Globals::SetVibrationService(vibration);
    Globals& hub = Globals::Instance();  // no Init: the window works without subscribers

    hub.DuanShock();
    hub.DuanShock();
    EXPECT_EQ(vibration->calls, (std::vector<int64_t>{10})) << "twice in one frame vibrates once";
    hub.Update(0.05f);
    hub.DuanShock();
    EXPECT_EQ(vibration->calls.size(), 1u) << "window still open after 0.05 s";
    hub.Update(0.05f);
    EXPECT_FALSE(hub.isZhenDong());
    hub.DuanShock();
    EXPECT_EQ(vibration->calls, (std::vector<int64_t>{10, 10})) << "again after 0.1 s of frame time";

    hub.Shock();
    hub.Shock();
    EXPECT_EQ(vibration->calls, (std::vector<int64_t>{10, 10, 50, 50})) << "Shock is never debounced";
    // The window is still open from the last DuanShock(), as no Update() has run since; Shock()
    // neither respects it nor closes it.
    EXPECT_TRUE(hub.isZhenDong()) << "Shock leaves the window alone";

    // With no service plugged in the request only becomes a debug line.
    Globals::SetVibrationService(nullptr);
    ScopedLogCapture log;
    hub.Shock();
    EXPECT_TRUE(log->Contains(LogLevel::Debug, "vibrate 50 ms"));
    Globals::SetVibrationService(previous);
}

TEST_F(HubTest, GameStateAndSharedValues) {
    Globals& hub = Globals::Instance();
    EXPECT_EQ(hub.CurGameType(), GameType::Stop);
    StartHub();
    Frames(30);
    EXPECT_EQ(hub.CurGameType(), GameType::Stop) << "until the first level reset";
    hub.SetCurGameType(GameType::GameReday);
    EXPECT_EQ(hub.CurGameType(), GameType::GameReday);
    // Pins the number itself, so a state inserted before GameWin fails here.
    EXPECT_EQ(int(GameType::GameWin), 4);
    EXPECT_EQ(hub.BossHaveHp, 0);
    EXPECT_EQ(hub.IsFristIos, 0);
}

TEST_F(HubTest, GameScreenIsAskedFor0_2sAfterInit) {
    struct Request {
        std::string view;
        double at;
    };
    std::vector<Request> requests;
    // Captured by reference and still null when the opener is installed. It is filled before
    // StartHub(), so the opener returns the real component when it is called.
    Component* screen = nullptr;
    auto previous = Globals::SetGameViewOpener([&](Globals&, const std::string& view) {
        requests.push_back({view, Time::timeAsDouble()});
        return screen;
    });
    screen = GameObject::Create("GameView")->AddComponent<FakeGameView>();
    ScopedLogCapture log;
    const double start = Time::timeAsDouble();
    StartHub();
    EXPECT_TRUE(requests.empty()) << "not in the same frame";
    Frames(1);
    EXPECT_TRUE(requests.empty());
    // Stops 0.05 s past the expected moment, which leaves room for the request to fall on the next
    // frame and would also show a second request made right after it.
    RunUntilTime(start + 0.25);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].view, "GameView");
    EXPECT_NEAR(requests[0].at - start, 0.2, 1.5 * kFrame);
    EXPECT_EQ(Globals::Instance().gameview(), screen);
    EXPECT_TRUE(log->Contains("走了这里"));
    Globals::SetGameViewOpener(previous);
}

TEST_F(HubTest, NoGameScreenEndsTheStartUpQuietly) {
    int asked = 0;
    auto previous = Globals::SetGameViewOpener([&](Globals&, const std::string&) -> Component* {
        ++asked;
        return nullptr;
    });
    ScopedLogCapture log;
    StartHub();
    RunUntilTime(0.5);
    // A null answer is final: by 0.5 s, well past the 0.2 s mark, the hub has not asked again.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Globals::Instance().gameview(), nullptr);
    EXPECT_FALSE(log->Contains("走了这里"));
    // The opener refers to a local of this test, so it must not stay installed after the test
    // returns.
    Globals::SetGameViewOpener(previous);
}

TEST_F(HubTest, MainFindsThePersistentUiRootAndItsCanvas) {
    InstallGameUi();  // the UI module tells the frame where its root is
    // Filled inside the factory, so it shows what the canvas was at the moment the view manager
    // was made and not what Main found later.
    Transform* seen = nullptr;
    ScopedManagerFactory ui("UIManager", [&](const ManagerContext& ctx) {
        auto m = std::make_unique<FakeUiManager>(ctx);
        seen = m->canvas;
        return m;
    });
    GameObject* rootObject = GameObject::Create("UIRoot");
    // The canvas and the root component must exist before StartHub(), since Main looks them up
    // while the hub comes up.
    GameObject* canvas = GameObject::Create("Canvas", rootObject->transform());
    rootObject->AddComponent<UIRoot>();
    Main* main = StartHub();
    EXPECT_EQ(main->UIRoot.Get(), rootObject);
    EXPECT_EQ(main->UICanvas.Get(), canvas->transform());
    EXPECT_EQ(seen, canvas->transform()) << "the view manager is made with the canvas";
    EXPECT_TRUE(rootObject->dontDestroyOnLoad());
}

// The hub belongs to the Main that brought it up. A later one logs an error, does not become the
// host and takes nothing down when destroyed; otherwise a reloaded scene could depose managers
// still in use.
TEST_F(HubTest, ASecondMainLeavesTheHubAlone) {
    ScopedManagerFactory ui("UIManager", Fake("UIManager"));
    Main* first = StartHub();
    trace.clear();
    ScopedLogCapture log;
    Main* second = StartHub();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "already running"));
    EXPECT_TRUE(trace.empty()) << "no manager made or initialised again";
    EXPECT_FALSE(second->isHubHost());
    DestroyImmediate(second->gameObject());
    EXPECT_TRUE(trace.empty()) << "its destruction deposes nothing";
    EXPECT_EQ(Globals::Instance().mono(), first);

    // Once the first is gone, a new root may bring the hub up again.
    DestroyImmediate(first->gameObject());
    trace.clear();
    Main* third = StartHub();
    EXPECT_TRUE(third->isHubHost());
    EXPECT_EQ(trace, (std::vector<std::string>{"Init UIManager"}));
    EXPECT_EQ(Globals::Instance().update.Count(), 1u) << "only the new timer manager is subscribed";
}

TEST_F(HubTest, ChangeSceneEventLoadsMain) {
    std::vector<std::string> loaded;
    // Replaces real scene building: the name is noted and true reports the load as done. The exact
    // list also shows that one event causes one load.
    world->SetSceneBuilder([&](World&, const std::string& name) {
        loaded.push_back(name);
        return true;
    });
    Globals::Instance().ChangeSceneEvent();
    Frames(1);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Main"}));
}

}  // namespace
}  // namespace td::test
