/*
 * Checks the start-up from Init's first frame to the running game. About half a second in, the
 * start-up services run in a fixed order and the frame rate is set; about a second in, the splash
 * is hidden and the scene "Init2" is loaded. The first test watches this with recording hooks and
 * scene loads that build nothing. The second builds the real scene files and expects a working hub
 * at the end.
 */
#include "game/frame/init.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/scene_io.h"
#include "engine/core/log.h"
#include "engine/ui/ui_install.h"
#include "frame_fixture.h"
#include "game/frame/startup_services.h"
#include "game/frame/timer_manager.h"
#include "game/ui/ui_root.h"

namespace td::test {
namespace {

// Registers start-up hooks for a test and takes them out again.
class ScopedStartupHooks {
  public:
    void Add(StartupService step, StartupServices::Hook hook) {
        m_tokens.push_back(StartupServices::Register(step, std::move(hook)));
    }
    // The hooks are registered outside this object and may refer to locals of the test, so each
    // must be taken out before those locals are gone.
    ~ScopedStartupHooks() {
        for (int t : m_tokens) StartupServices::Unregister(t);
    }

  private:
    std::vector<int> m_tokens;
};

std::string SceneFile(const std::string& name) {
    return std::string(TD_SOURCE_ASSET_ROOT) + "/Scenes/" + name + ".scene";
}

// The start-up and game scenes name components of every module; installed before the frame
// fixture replaces the hub's factories.
struct StartUpModules {
    StartUpModules() { InstallGameModules(); }
};

// StartUpModules has to stay the first base: bases are constructed in the order listed, and the
// frame fixture must replace factories that are already installed.
class StartUpTest : private StartUpModules, public FrameTest {
  protected:
    StartUpTest() {
        world->SetSceneBuilder([this](World& w, const std::string& name) {
            loads.push_back({name, Time::timeAsDouble()});
            if (buildFromFiles) BuildScene(w, SceneFile(name));
            return true;
        });
    }
    struct Load {
        std::string name;
        double at;
    };
    std::vector<Load> loads;
    // While false, a load is only recorded and reported as done, so timing can be tested without
    // any scene content.
    bool buildFromFiles = false;
    ScopedStartupIsolation isolation;  // the real services stay out of these tests
};

TEST_F(StartUpTest, ServicesFrameRateAndGameSceneInOrder) {
    // Declared before hooks, so it is destroyed after them and no registered hook is left writing
    // to a dead list.
    std::vector<std::string> order;
    ScopedStartupHooks hooks;
    auto record = [&](const char* what) {
        return [&order, what] {
            // The frame rate is added to each name to show on which side of its change the step
            // ran: "@-1" is before, "@60" after.
            order.push_back(std::string(what) + "@" + std::to_string(Time::targetFrameRate()));
        };
    };
    // Registered out of order: the task runs the steps in its own order.
    hooks.Add(StartupService::AdMediation, record("ads"));
    hooks.Add(StartupService::SocialSdk, record("social"));
    hooks.Add(StartupService::Analytics, record("analytics"));
    hooks.Add(StartupService::Attribution, record("attribution"));
    // A second hook on the same step. Its exception must stop neither the other attribution hook
    // nor the steps that follow.
    hooks.Add(StartupService::Attribution, [] { throw std::runtime_error("no token"); });

    GameObject* uiRoot = GameObject::Create("UIRoot");
    GameObject* splash = GameObject::Create("Splash", uiRoot->transform());
    uiRoot->AddComponent<UIRoot>()->Splash = Ref<GameObject>(splash);
    Init* init = GameObject::Create("Boot")->AddComponent<Init>();
    EXPECT_EQ(init->gameObject()->name(), "Init");
    ScopedLogCapture log;

    Frames(1);  // Init's first frame starts the task
    const double firstFrame = Time::timeAsDouble();
    // The stops at 0.45 and 0.55 s enclose the half-second mark: nothing has run at the first, all
    // four steps at the second.
    RunUntilTime(firstFrame + 0.45);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(Time::targetFrameRate(), -1);
    RunUntilTime(firstFrame + 0.55);
    EXPECT_EQ(order, (std::vector<std::string>{"analytics@-1", "attribution@-1", "social@-1", "ads@60"}));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "no token")) << "a failing service is logged and skipped";
    EXPECT_TRUE(loads.empty());
    EXPECT_TRUE(splash->activeSelf());

    RunUntilTime(firstFrame + 1.1);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].name, "Init2");
    EXPECT_NEAR(loads[0].at - firstFrame, 1.0, 2 * kFrame);
    EXPECT_TRUE(log->Contains("开始进入游戏"));
    EXPECT_FALSE(splash->activeSelf());
    EXPECT_TRUE(Ref<Init>(init).Alive()) << "Init survives the load";
}

TEST_F(StartUpTest, ScenesBringTheGameUp) {
    // Must be set before the first load, or "Start" would be recorded without creating any
    // objects.
    buildFromFiles = true;
    // The game scene instantiates packaged templates (the player's digit rigs and more).
    AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
    ui::InstallUiModule();  // the start-up scene's canvas and splash are layout files
    ASSERT_TRUE(world->LoadSceneNow("Start"));
    UIRoot* root = UIRoot::Existing();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->Splash);
    EXPECT_EQ(root->Splash->name(), "Splash");
    ASSERT_NE(Init::Existing(), nullptr);

    RunUntilTime(1.2);
    // The direct load of "Start" also goes through the scene builder, so it is entry 0 and the
    // game scene is entry 1.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1].name, "Init2");
    EXPECT_EQ(UIRoot::Existing(), root) << "the UI root survives the load";
    EXPECT_FALSE(root->Splash->activeSelf());
    Main* main = world->FindObjectOfType<Main>();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isHubHost());
    EXPECT_EQ(main->UIRoot.Get(), root->gameObject());
    ASSERT_NE(main->UICanvas.Get(), nullptr);
    EXPECT_EQ(main->UICanvas->gameObject()->name(), "Canvas");
    EXPECT_NE(Globals::Instance().timerManager(), nullptr);
}

}  // namespace
}  // namespace td::test
