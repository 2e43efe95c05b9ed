// The game screen on the real start-up scene, headless: what the scenario scripts cannot reach
// from outside -- a second GameFinish during a level end, the versus panel's move stopped by a
// reset, restart pressed twice, the waiting overlay taking every press, the two vibration
// switches on one setting, the music of the first home screen and the sound switch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "app/game_modules.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/app_hooks.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/ui_system.h"
#include "game/audio/audio_manager.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/player/my_game.h"
#include "game/ui/game_ui_install.h"
#include "game/services/rewarded_video_ad.h"
#include "game/ui/game_view.h"
#include "game/ui/start_views.h"
#include "game/ui/ui_manager.h"
#include "platform/network.h"
#include "platform/outside_services.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// Loads the "Start" scene headless with local services, a dummy audio device and a scripted
// pointer, then drives the game screen by dispatching messages and clicking its buttons. SetUp
// runs frames until the game view exists, and the tests work on that view. Delays and moves
// progress when a test calls Frame or RunFor. Much of the state is static, so SetUp resets it
// before the scene loads and TearDown resets it again once the world is gone.
class GameViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep test processes running side by side from sharing a log
        // or preferences file.
        profile = fs::temp_directory_path() / ("td_game_view_" + std::to_string(getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(profile);
        fs::create_directories(profile);
        logging::Configure(false, (profile / "log.txt").string());
        Application::SetHeadless(true);
        Application::ResetQuit();
        Screen::SetSize(750, 1334);
        Time::Reset();
        Random::InitState(1);
        Globals::ResetForTests();
        AppData::ResetInstance();
        ChildMonsterPools::ResetForTests();
        InstallGameModules();
        previousRoot = AssetDatabase::root();
        AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        AssetDatabase::ClearOverlays();
        AssetDatabase::AddOverlay(std::string(TD_TEST_FIXTURES) + "/screens/win");
        PlayerPrefs::Open(PrefsFileIn(profile.string()));
        // Fresh local ads and analytics for every test: nothing left on screen by the last one.
        SetNetworkReachable(true);
        services.emplace();
        AudioMixer::Open({"dummy"});
        world = std::make_unique<World>();
        InstallSceneLoader(*world);
        AttachTestAdScreen(*world);
        Input::Reset();
        Input::SetSource(&pointer);
        ASSERT_TRUE(world->LoadSceneNow("Start"));
        // With the step fixed at 1/60 s, the 1.5 s below are 90 frames, whatever the speed of the
        // machine.
        Time::UseFixedStep(1.0 / 60);
        RunFor(1.5);
        view = GameView::Existing();
        ASSERT_NE(view, nullptr) << "the hub opened the game screen";
        view->CloseNoticeView();
    }
    // The order matters: shutdown hooks run while the world still exists, the world goes before
    // the services it was set up with, and the input source is cleared before the pointer member
    // dies.
    void TearDown() override {
        AssetDatabase::ClearOverlays();
        AssetDatabase::SetRoot(previousRoot);
        AppHooks::RunShutdown();
        world.reset();
        services.reset();
        AudioMixer::Shutdown();
        Input::SetSource(nullptr);
        PlayerPrefs::Close();
        Globals::ResetForTests();
        AppData::ResetInstance();
        ChildMonsterPools::ResetForTests();
        std::error_code ec;
        // A failed test keeps its profile directory, so the log and preferences can be read
        // afterwards. The error_code overload keeps a failed removal from throwing.
        if (!HasFailure()) fs::remove_all(profile, ec);
    }
    void Frame() {
        AppHooks::RunBeforeFrame();
        world->Tick(1.f / 60);
    }
    // The 1e-6 margin absorbs rounding in the summed time. RunFor(0.5) is meant to be 30 frames,
    // and a sum of 0.4999999999 would otherwise cost a 31st.
    void RunFor(double seconds) {
        double until = Time::timeAsDouble() + seconds - 1e-6;
        while (Time::timeAsDouble() < until) Frame();
    }
    // An empty or destroyed reference counts as not shown, and so does an active object under an
    // inactive parent.
    bool Shown(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }
    int& Money() { return User::Instance()->Data().money; }

    std::string previousRoot;
    fs::path profile;
    std::optional<ScopedLocalServices> services;
    std::unique_ptr<World> world;
    ScriptedPointer pointer;
    GameView* view = nullptr;
};

// Both messages go out before a frame runs, so the second arrives while the first level end is
// still in progress. Handling it too would pay 20 instead of 10 and advance the level twice.
TEST_F(GameViewTest, ASecondGameFinishDuringTheLevelEndIsIgnored) {
    view->StartViewEvent();
    ASSERT_EQ(Globals::Instance().CurGameType(), GameType::GameIng);
    ScopedLogCapture log;
    MsgMng::Dispatch(MsgTypeEnum::GameFinish, {1, 10});
    MsgMng::Dispatch(MsgTypeEnum::GameFinish, {1, 10});
    RunFor(1.0);
    EXPECT_TRUE(log->Contains("a second GameFinish during the level end is ignored"));
    EXPECT_TRUE(Shown(view->ResultInfo_Success));
    EXPECT_EQ(Money(), 10) << "paid once";
    EXPECT_EQ(User::Instance()->Data()._showLv, 2) << "advanced once";
}

TEST_F(GameViewTest, TheVersusPanelsMoveStopsWhenTheHomeScreenPutsItBack) {
    view->StartViewEvent();
    MsgMng::Dispatch(MsgTypeEnum::OpenVsIconEvent, {12, 5});
    // The resting position is read before the level end starts to move the panel; the later checks
    // compare against it.
    const glm::vec3 home = view->_v3;
    MsgMng::Dispatch(MsgTypeEnum::GameFinish, {1, 7});
    RunFor(0.4);  // the level end has started moving the panel up
    ASSERT_TRUE(Shown(view->ResultInfo_Success));
    ASSERT_GT(view->m_vsObj->transform()->position().y, home.y) << home.y << " " << view->m_vsObj->transform()->localPosition().y;
    // Pressed while the panel is still moving. A move left running would carry it away from home
    // during the next two seconds, and the distance check would fail.
    view->OnNextBtn();
    RunFor(2.0);
    EXPECT_NEAR(glm::distance(view->m_vsObj->transform()->position(), home), 0, 1e-4f);
    EXPECT_FALSE(Shown(view->m_vsObj));
}

TEST_F(GameViewTest, RestartPressedTwiceWithinItsDelayRestartsOnce) {
    view->StartViewEvent();
    int restarts = 0, key = 0;
    // Restarts are counted through the SetBossHpEvetn message. The listener is added after
    // StartViewEvent, so nothing sent by the first start is counted.
    MsgMng::AddListener(MsgTypeEnum::SetBossHpEvetn, MsgHandler::Lambda(nullptr, [&](Msg&) { ++restarts; }, &key));
    MsgMng::Dispatch(MsgTypeEnum::GameFinish, {2, 0});
    RunFor(1.5);
    ASSERT_TRUE(Shown(view->ResultInfo_Failed));
    // Two clicks fall in the same frame and a third comes 0.05 s, or three frames, later; the
    // three together must give one restart.
    view->restartBtn->Click();
    view->restartBtn->Click();
    RunFor(0.05);
    view->restartBtn->Click();
    RunFor(0.5);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(Shown(view->MainInfo));
    EXPECT_TRUE(view->restartBtn->interactable) << "ready for the next loss";
}

TEST_F(GameViewTest, TheWaitingOverlayTakesEveryPressWhileAWaitIsPending) {
    ui::UiSystem& ui = ui::UiSystem::Of(*world);
    glm::vec2 at;
    std::string why;
    ui.Refresh(true);
    // A baseline: the start button can be pressed before the wait, so the refusal further down is
    // due to the overlay.
    ASSERT_TRUE(ui.PlanPress(view->startBtn->gameObject(), at, why)) << why;
    // An upgrade paid by an ad: the wait starts before the ad is asked for.
    User::Instance()->Data().curNumberLv = 5;
    OutsideServices::Ads();
    // Number level 5 has price 0 in the table checked by TheUpgradePricesFollowTheTable, which is
    // the case paid by an ad. The message with true raises the overlay, and the one with false at
    // the end lowers it.
    MsgMng::Dispatch(MsgTypeEnum::TheClothBuyFZ, {true});
    ASSERT_TRUE(Shown(view->waitingViewObj));
    // The UI system is refreshed again so that PlanPress takes the newly shown overlay into
    // account.
    ui.Refresh(true);
    EXPECT_FALSE(ui.PlanPress(view->startBtn->gameObject(), at, why));
    EXPECT_NE(why.find("waitingViewObj"), std::string::npos) << why;
    EXPECT_FALSE(ui.PlanPress(view->NumberBtn->gameObject(), at, why));
    // A second rewarded wait cannot start over the pending one.
    ScopedLogCapture log;
    view->ShowMainNumber(true);
    EXPECT_TRUE(log->Contains("a rewarded ad is already awaited"));
    EXPECT_EQ(view->m_jiLiPath, 2);
    // Either no wrapper exists yet or it holds no callback; both mean that no ad was asked for.
    // The first operand guards against a null wrapper.
    EXPECT_FALSE(RewardedVideoAD::Existing() && RewardedVideoAD::Existing()->hasPendingCallback());
    MsgMng::Dispatch(MsgTypeEnum::TheClothBuyFZ, {false});
    EXPECT_FALSE(Shown(view->waitingViewObj));
}

TEST_F(GameViewTest, TheSettingsPanelOpensFromTheGearAndCloses) {
    ASSERT_FALSE(Shown(view->setGo));
    view->m_setOpenBtn->Click();
    EXPECT_TRUE(Shown(view->setGo));
    view->m_setCloseBtn->Click();
    EXPECT_FALSE(Shown(view->setGo));
}

TEST_F(GameViewTest, BothVibrationSwitchesShowTheOneSetting) {
    struct Case {
        std::vector<const char*> presses;
        // Each case starts with vibration on, so the result depends on the number of presses and
        // not on which switch got them: one press gives off, and "shock" then "set" gives on
        // again.
        bool on;
    } cases[] = {{{"shock"}, false}, {{"shock", "shock"}, true}, {{"shock", "set"}, true}, {{"set"}, false}};
    MyGame* player = MyGame::instance.Get();
    ASSERT_NE(player, nullptr);
    view->OpenSettings();
    for (const Case& c : cases) {
        // The field is written directly, without going through a switch; the clicks that follow
        // are what bring the icons of both switches in line with it.
        player->isShock = true;
        for (const char* p : c.presses) (std::string(p) == "shock" ? view->shockBtn : view->setBtn)->Click();
        SCOPED_TRACE(c.presses.size());
        EXPECT_EQ(player->isShock, c.on);
        Transform* b = view->shockBtn->transform();
        EXPECT_EQ(b->Find("Shock_yes")->gameObject()->activeSelf(), c.on);
        EXPECT_EQ(b->Find("Shock_no")->gameObject()->activeSelf(), !c.on);
        EXPECT_EQ(view->set_openBtnObj->activeSelf(), c.on);
        EXPECT_EQ(view->set_closeBtnObj->activeSelf(), !c.on);
    }
}

TEST_F(GameViewTest, MusicStartsOnTheFirstHomeScreenAndFollowsTheSoundSwitch) {
    AudioManager* audio = Globals::Instance().audioManager();
    ASSERT_NE(audio, nullptr);
    // No call here starts the music: it must already be playing from the home screen that SetUp
    // reached.
    ASSERT_NE(audio->bgSource()->clip(), nullptr);
    EXPECT_EQ(audio->bgSource()->clip()->name(), "BGM");
    EXPECT_TRUE(audio->bgSource()->isPlaying());
    view->OpenSettings();
    view->soundBtn->Click();
    EXPECT_FALSE(MyGame::instance->isSound);
    EXPECT_FALSE(audio->bgSource()->isPlaying());
    Transform* setGo = view->setGo->transform();
    EXPECT_FALSE(setGo->Find("SoundBtn/Image_yes")->gameObject()->activeSelf());
    EXPECT_TRUE(setGo->Find("SoundBtn/Image_no")->gameObject()->activeSelf());
    // The second click must resume the same BGM clip, not merely flip the setting back.
    view->soundBtn->Click();
    EXPECT_TRUE(MyGame::instance->isSound);
    EXPECT_EQ(audio->bgSource()->clip()->name(), "BGM");
    EXPECT_TRUE(audio->bgSource()->isPlaying());
}

// The two views the layout carries and the game never opens.
TEST_F(GameViewTest, TheStartPopupStartsOnceAndTheLoadingViewHandsOverAfterTwoSeconds) {
    UIManager* ui = Globals::Instance().uiManager();
    auto data = std::make_shared<GameStartViewData>();
    auto level = std::make_shared<ConfigDataBase>();
    // The level entry is made by hand from an empty data map and then given id 12, which the popup
    // shows as "Level12".
    level->InitData(std::make_shared<DataMap>());
    level->SetId(12);
    data->levelcfg = level;
    int starts = 0;
    data->startGameAction = [&](const ConfigDataBase* cfg) {
        ++starts;
        EXPECT_EQ(cfg, level.get());
    };
    auto* popup = ui->ShowView<GameStartView>("GameStartView", data);
    ASSERT_NE(popup, nullptr);
    RunFor(0.3);
    EXPECT_EQ(popup->levelText->text, "Level12");
    EXPECT_NEAR(popup->window->localScale().x, 1, 1e-4f);
    popup->playBtn->Click();
    // No frame runs between the two clicks, so the popup has to refuse the second one by itself.
    popup->playBtn->Click();
    EXPECT_EQ(starts, 1);
    ui->ShowView<GameStartView>("GameStartView", data);
    popup->playBtn->Click();
    EXPECT_EQ(starts, 2) << "a new showing arms the button again";
    // No frame runs after closing, so the window's scale must drop to 0 within the call.
    ui->CloseView("GameStartView");
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    EXPECT_NEAR(popup->window->localScale().x, 0, 1e-6f);

    auto* loading = ui->ShowView<LoadingView>("LoadingView");
    ASSERT_NE(loading, nullptr);
    int handovers = 0;
    loading->Subscribe([&] { ++handovers; });
    // The two waits bracket the two-second mark: nothing at 1.9 s, exactly one handover by 2.1 s.
    RunFor(1.9);
    EXPECT_EQ(handovers, 0);
    RunFor(0.2);
    EXPECT_EQ(handovers, 1);
    EXPECT_FALSE(loading->gameObject()->activeSelf());
}

TEST_F(GameViewTest, TheUpgradePricesFollowTheTable) {
    // Whole maps are compared, so a missing or extra level fails as well as a wrong price. Prices
    // rise by 100 after each multiple of five, and those multiples cost 0; level 19 costs 0 too,
    // although 16 to 18 cost 400.
    const std::map<int, int> want{{1, 100}, {2, 100}, {3, 100}, {4, 100}, {5, 0},   {6, 200}, {7, 200},
                                  {8, 200}, {9, 200}, {10, 0},  {11, 300}, {12, 300}, {13, 300}, {14, 300},
                                  {15, 0},  {16, 400}, {17, 400}, {18, 400}, {19, 0},  {20, 0}};
    EXPECT_EQ(GameView::PriceTable(), want);
}

}  // namespace
}  // namespace td
