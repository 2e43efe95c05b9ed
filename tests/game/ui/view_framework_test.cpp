// The view framework: which canvas children become views, showing and closing them, the
// loading overlay's loading and frames, and the test ads owning every press.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/asset_database.h"
#include "engine/core/field_codecs.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_file.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/frame/globals.h"
#include "game/ui/game_ui_install.h"
#include "game/ui/loading_ui.h"
#include "game/ui/test_ad_screen.h"
#include "game/ui/ui_manager.h"
#include "game/ui/ui_root.h"
#include "platform/outside_services.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// A view that records its hooks.
class ProbeView : public ViewBase {
    TD_COMPONENT(ProbeView, ViewBase)
  public:
    // Counts how often the component starts, which the tests expect once however often the view is
    // shown.
    void Start() override { ++starts; }
    // Keeps the bare pointer for identity checks, so a test must hold the shared data itself for
    // as long as it compares. A show without data records null.
    void ShowView(const std::shared_ptr<ViewDataBase>& data) override { shown.push_back(data.get()); }
    int starts = 0;
    std::vector<ViewDataBase*> shown;
};

// Gives each test an empty asset directory of its own, a world and a scripted pointer. Tests write
// or load the layouts they need, then tick the world by hand, because starts and destruction take
// effect during a tick.
class ViewFrameworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallGameUi();
        // The component registry outlives a single test, so the probe is added only when an
        // earlier test in this process has not done so.
        if (!ComponentRegistry::Find(std::type_index(typeid(ProbeView)))) ComponentRegistry::Add<ProbeView>();
        dir = fs::temp_directory_path() / ("td_game_ui_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "UtilityUI");
        // Only this test's assets: the packaged overlay must not stand in for a missing one.
        previousRoot = AssetDatabase::root();
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(dir.string());
        // Sprites cached under another asset root could otherwise hide that a file is absent from
        // this directory.
        Sprites::ClearCache();
        Screen::SetSize(750, 1334);
        Input::Reset();
        Input::SetSource(&pointer);
    }
    // Members are destroyed after TearDown and in reverse order, so the pointer dies before the
    // world. Clearing the input source here keeps Input from holding a dangling address.
    void TearDown() override {
        Input::SetSource(nullptr);
        AssetDatabase::SetRoot(previousRoot);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Builds a template from layout text and returns an instance of it. The failure message may
    // call problems.front() because GoogleTest evaluates the streamed part only when the check
    // fails, that is, when the list is not empty.
    GameObject* Load(const std::string& text) {
        std::vector<ui::LayoutProblem> problems;
        GameObject* t = ui::BuildLayout(world, text, "test.ui", &problems, false);
        EXPECT_TRUE(problems.empty()) << problems.front().line << ": " << problems.front().message;
        return world.Instantiate(t);
    }
    // The frames text goes into the layout as it stands, so it must be a bracketed list:
    // "[f0,f1]", or "[]" for none. The temporary stream closes at the end of the statement, so the
    // file is complete when the caller continues.
    void WriteLoadingOverlay(const std::string& frames) {
        std::ofstream(dir / "UtilityUI/LoadingUI.ui") << "object LoadingUI\n  canvas order=500\n"
                                                         "  component LoadingUI loadingImage=Frame loadImages=" +
                                                             frames + "\n  object Frame\n    image\n";
    }
    // Outside services are pumped first, so an ad event raised there is already in place when the
    // world ticks.
    void Frame() {
        OutsideServices::Pump();
        world.Tick(1.f / 60);
    }
    World world;
    ScriptedPointer pointer;
    fs::path dir;
    std::string previousRoot;
};

// Both views start inactive, so a test sees their first activation; Plain has no view component
// and must not be registered.
constexpr const char* kCanvas = R"(object Canvas
  canvas
  object GameView inactive
    component ProbeView
  object Plain
  object ShopView inactive
    component ProbeView
)";

TEST_F(ViewFrameworkTest, OnlyCanvasChildrenWithAViewAreRegistered) {
    GameObject* canvas = Load(kCanvas);
    // A child added in code with a name already taken stays out.
    GameObject* dup = world.CreateObject("GameView", canvas->transform());
    dup->AddComponent<ProbeView>();
    UIManager manager(canvas->transform());
    // Init runs after the duplicate is added, so it meets four children: two become views, while
    // Plain and the second GameView are passed over.
    manager.Init();
    ASSERT_EQ(manager.views().size(), 2u);
    EXPECT_EQ(manager.views()[0].first, "GameView");
    EXPECT_EQ(manager.Find("GameView")->gameObject(), canvas->transform()->Find("GameView")->gameObject());
    EXPECT_EQ(manager.views()[1].first, "ShopView");
    // Plain exists but has no view, and Nothing does not exist at all; both give null.
    EXPECT_EQ(manager.ShowView("Plain"), nullptr);
    EXPECT_EQ(manager.ShowView("Nothing"), nullptr);
    manager.CloseView("Nothing");  // nothing happens
}

TEST_F(ViewFrameworkTest, CloseThenShowAgainPassesTheNewData) {
    GameObject* canvas = Load(kCanvas);
    UIManager manager(canvas->transform());
    manager.Init();
    auto first = std::make_shared<MainViewData>();
    auto second = std::make_shared<MainViewData>();
    auto* view = manager.ShowView<ProbeView>("GameView", first);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->gameObject()->activeSelf());
    // The view is already active after ShowView, but its Start is checked only after a tick.
    world.Tick(1.f / 60);
    EXPECT_EQ(view->starts, 1);
    EXPECT_EQ(manager.OpenViews(), std::vector<std::string>{"GameView"});
    manager.CloseView("GameView");
    EXPECT_FALSE(view->gameObject()->activeSelf());
    EXPECT_TRUE(manager.OpenViews().empty());
    // Closing deactivates the view without removing it, so the same object comes back and Start
    // does not run again.
    EXPECT_EQ(manager.ShowView("GameView", second), view);  // still registered
    world.Tick(1.f / 60);
    EXPECT_EQ(view->shown, (std::vector<ViewDataBase*>{first.get(), second.get()}));
    EXPECT_EQ(view->starts, 1);
    // Deactivating the canvas runs the hide hook too: the view's own object goes inactive.
    canvas->SetActive(false);
    // Turning the canvas back on would show the view again had its own flag stayed set; the check
    // below proves that it was cleared.
    canvas->SetActive(true);
    EXPECT_FALSE(view->gameObject()->activeSelf());
}

TEST_F(ViewFrameworkTest, ZeroScaleViewIsNeitherHitNorOpen) {
    GameObject* canvas = Load(R"(object Canvas
  canvas
  object ShopView inactive
    component ProbeView
    image sprite=builtin:white
    button
)");
    UIManager manager(canvas->transform());
    manager.Init();
    auto* view = manager.ShowView("ShopView");
    auto& ui = ui::UiSystem::Of(world);
    ui.Refresh(true);
    // The point is the centre of the 750x1334 screen set in SetUp.
    EXPECT_EQ(ui.HitTest({375, 667}).element, view->gameObject());
    view->transform()->SetLocalScale({0, 0, 0});
    ui.Refresh(true);
    EXPECT_EQ(ui.HitTest({375, 667}).element, nullptr);
    // Nothing has closed the view; the zero scale alone takes it off the open list.
    EXPECT_TRUE(manager.OpenViews().empty());
}

TEST_F(ViewFrameworkTest, LoadingOverlayLoadsOnceAndAnewAfterHide) {
    WriteLoadingOverlay("[builtin:white,builtin:white]");
    UIRoot* root = UIRoot::Instance();
    auto overlays = [root] {
        int n = 0;
        // Objects already marked for destruction remain children until a tick removes them, so
        // they are left out of the count.
        for (int i = 0; i < root->transform()->childCount(); ++i)
            if (!root->transform()->GetChild(i)->gameObject()->IsDestroying()) ++n;
        return n;
    };
    root->ShowLoadingUI();
    // The Ref turns false once its object is destroyed, which the check after the second show
    // relies on; a bare pointer could not tell.
    Ref<LoadingUI> first(root->FindUI<LoadingUI>());
    ASSERT_TRUE(first);
    root->ShowLoadingUI();
    EXPECT_EQ(overlays(), 1);
    EXPECT_EQ(root->FindUI<LoadingUI>(), first.Get());
    root->HideLoadingUI();
    EXPECT_EQ(root->FindUI<LoadingUI>(), nullptr);
    world.Tick(1.f / 60);
    root->ShowLoadingUI();
    LoadingUI* second = root->FindUI<LoadingUI>();
    ASSERT_TRUE(second);
    EXPECT_FALSE(first) << "the first overlay was destroyed by HideLoadingUI";
    EXPECT_EQ(overlays(), 1);
    // UIRoot comes from a static accessor, so each test that uses it destroys it and ticks once to
    // finish the job.
    world.Destroy(root->gameObject());
    world.Tick(1.f / 60);
}

TEST_F(ViewFrameworkTest, LoadingFramesTurnEvery30MillisecondsAndLoop) {
    WriteLoadingOverlay("[f0,f1,f2,f3,f4,f5,f6,f7,f8,f9]");
    UIRoot* root = UIRoot::Instance();
    root->ShowLoadingUI();
    LoadingUI* loading = root->FindUI<LoadingUI>();
    ASSERT_TRUE(loading);
    struct Case {
        float after;  // seconds since Show
        int frame;
    };
    // The frame is the elapsed time divided by 0.03, rounded down, modulo 10: 0.29 s gives 9, and
    // 0.31 s gives 10, which wraps to 0. Times just beside a boundary avoid depending on float
    // rounding at the boundary itself.
    const Case cases[] = {{0.f, 0}, {0.029f, 0}, {0.031f, 1}, {0.29f, 9}, {0.31f, 0}};
    for (const Case& c : cases) {
        // Show restarts the animation, so each time counts from zero. A single UpdateAni call must
        // then skip several frames at once, nine of them for 0.29 s.
        loading->Show();
        loading->UpdateAni(c.after);
        EXPECT_EQ(loading->shownFrame(), c.frame) << c.after;
        EXPECT_EQ(loading->loadingImage->sprite, "f" + std::to_string(c.frame));
    }
    world.Destroy(root->gameObject());
    world.Tick(1.f / 60);
}

TEST_F(ViewFrameworkTest, NoFramesOrNoOverlayShowNothingAndLogOnce) {
    ScopedLogCapture capture;
    UIRoot* root = UIRoot::Instance();
    // No overlay file has been written yet, so both calls fail, yet the message may be logged once
    // only.
    root->ShowLoadingUI();
    root->ShowLoadingUI();
    EXPECT_EQ(root->FindUI<LoadingUI>(), nullptr);
    // The file appears after two failed attempts, and the next show must find it: a failure is not
    // remembered.
    WriteLoadingOverlay("[]");
    root->ShowLoadingUI();
    LoadingUI* loading = root->FindUI<LoadingUI>();
    ASSERT_TRUE(loading);
    loading->UpdateAni(0.1f);
    // With an empty frame list, -1 stands for no frame shown.
    EXPECT_EQ(loading->shownFrame(), -1);
    loading->UpdateAni(0.1f);
    EXPECT_EQ(capture->Count("no loading overlay"), 1u);
    EXPECT_EQ(capture->Count("no loading frames"), 1u);
    world.Destroy(root->gameObject());
    world.Tick(1.f / 60);
}

TEST_F(ViewFrameworkTest, APressDuringAFullScreenAdReachesOnlyTheAd) {
    ScopedLocalServices services;
    LocalAdNetwork& net = *OutsideServices::LocalAds();
    AdPolicy policy;
    // With no delay for start-up or filling, one Frame after each request is enough to have the ad
    // ready. Manual settling keeps it on screen until the test closes it.
    policy.initDelay = 0;
    policy.fillTime = 0;
    policy.settle = AdSettle::Manual;
    net.SetPolicy(policy);
    net.SetSdkKey("k");
    net.InitializeSdk();
    Frame();
    net.LoadRewardedAd("u");
    Frame();
    GameObject* canvas = Load(R"(object Canvas
  canvas
  object Play
    rect center size=300,120
    image sprite=builtin:white
    button
)");
    int plays = 0;
    canvas->transform()->Find("Play")->gameObject()->GetComponent<ui::Button>()->AddListener([&] { ++plays; });
    TestAdScreen* screen = TestAdScreen::Create(world);
    net.ShowRewardedAd("u");
    ASSERT_TRUE(net.AdOnScreen());

    // Presses and releases over two frames and returns whether the game's own input saw the press.
    // That is read between the two, right after the frame of the press.
    auto tap = [&](glm::vec2 p) {
        pointer.Down(p);
        Frame();
        bool gameSaw = Input::GetMouseButtonDown(0);
        pointer.Up();
        Frame();
        return gameSaw;
    };
    // Right on the game's button, and on empty screen: the ad takes both.
    EXPECT_FALSE(tap({375, 667}));
    // The button covers x 225 to 525 and y 607 to 727, so this point lies clear of it.
    EXPECT_FALSE(tap({60, 300}));
    EXPECT_EQ(plays, 0);
    Json state = screen->State();
    ASSERT_TRUE(state["fullscreen"].is_object());
    EXPECT_EQ(state["fullscreen"]["close"], "Close: no reward");
    EXPECT_TRUE(state["fullscreen"]["watchToTheEnd"].get<bool>());
    // Its close control closes it; then the game's button works again.
    auto& ui = ui::UiSystem::Of(world);
    glm::vec2 at;
    std::string why;
    ASSERT_TRUE(ui.PlanPress(ui.FindUiObject("TestAds/Fullscreen/Close"), at, why)) << why;
    EXPECT_FALSE(ui.PlanPress(ui.FindUiObject("Play"), at, why));
    EXPECT_NE(why.find("covered by 'TestAds/Fullscreen"), std::string::npos) << why;
    // The point is planned again because the refused plan for Play was given the same output
    // variables.
    ui.PlanPress(ui.FindUiObject("TestAds/Fullscreen/Close"), at, why);
    tap(at);
    EXPECT_EQ(net.AdOnScreen(), nullptr);
    // The same tap that the ad swallowed earlier now reaches the button, so plays goes from 0 to
    // 1.
    tap({375, 667});
    EXPECT_EQ(plays, 1);
    world.Destroy(screen->gameObject());
    world.Tick(1.f / 60);
}

}  // namespace
}  // namespace td

namespace td {
namespace {

// The hub brings the view manager up under "UIManager" with the canvas Main hands it, and
// 0.2 s later opens "GameView" with a fresh GameViewData: the view's first activation.
TEST_F(ViewFrameworkTest, TheHubRegistersTheViewManagerAndOpensTheGameView) {
    // Only the view manager: the other managers are not part of this test.
    ScopedManagerFactory noAudio(AppConst::AudioManager, {}), noAssets(AppConst::AssetsManager, {}),
        noConfig(AppConst::ConfigManager, {});
    // Empty factories keep the other services from being built, and being scoped objects they last
    // until the end of this test.
    ScopedFrameServiceFactory noEffects(Globals::EffectManagerKey, {});
    // The hub is reset after the factories are in place, so Init starts from a fresh hub and uses
    // them.
    Globals::ResetForTests();
    GameObject* canvas = Load(kCanvas);
    auto* view = canvas->transform()->Find("GameView")->gameObject()->GetComponent<ProbeView>();
    struct Host : public Component {};
    GameObject* hostObject = world.CreateObject("Main");
    auto* host = hostObject->AddComponent<Host>();
    ASSERT_TRUE(Globals::Instance().Init(host, canvas->transform(), hostObject));
    UIManager* manager = Globals::Instance().uiManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Find("GameView"), view);
    EXPECT_FALSE(view->gameObject()->activeSelf());
    // Fifteen ticks make 0.25 s, just past the hub's 0.2 s delay, which takes twelve.
    for (int i = 0; i < 15; ++i) world.Tick(1.f / 60);
    ASSERT_TRUE(view->gameObject()->activeSelf());
    ASSERT_EQ(view->shown.size(), 1u);
    // The view must receive the very object the hub keeps, not an equal one.
    EXPECT_EQ(view->shown[0], Globals::Instance().mgamedata.get());
    EXPECT_NE(dynamic_cast<GameViewData*>(view->shown[0]), nullptr);
    // Not the game screen (no SetShowInfo): the hub keeps no game view.
    EXPECT_EQ(Globals::Instance().gameview(), nullptr);
    // The hub is reset while the canvas and host it was given still exist; the fixture's world is
    // destroyed later.
    Globals::ResetForTests();
}

}  // namespace
}  // namespace td
