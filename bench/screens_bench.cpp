// The game screen's cost: the UI's CPU work of one frame at rest on the home screen and in the
// run HUD (goal: under 0.05 ms), the win panel while its skin bar and coin counter move (goal:
// under 0.2 ms), and start-up to the interactive home screen headless (goal: under 0.3 s wall;
// the splash's 1.0 s is game time, run at a fixed step).
//
// "The UI's work of a frame" is what the UI does every frame of the window: the game screen's
// own update, the layout of every canvas, and the batched mesh the renderer draws (text laid
// out again only where it changed). The 3D scene and the GL draw are measured elsewhere.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>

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
#include "engine/ui/atlas_text_source.h"
#include "engine/ui/text/font_asset.h"
#include "engine/ui/ui_system.h"
#include "game/data/app_data.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/ui/game_ui_install.h"
#include "game/ui/game_view.h"
#include "platform/network.h"
#include "platform/outside_services.h"

namespace td {
namespace {

namespace fs = std::filesystem;

// The game brought up headless from the start-up scene, as `tallydash sim` does.
class HeadlessGame {
  public:
    HeadlessGame() {
        profile = fs::temp_directory_path() / ("td_screens_bench_" + std::to_string(getpid()));
        fs::remove_all(profile);
        fs::create_directories(profile);
        logging::Configure(false, "");
        Application::SetHeadless(true);
        Application::ResetQuit();
        Screen::SetSize(750, 1334);
        Time::Reset();
        Random::InitState(1);
        Globals::ResetForTests();
        AppData::ResetInstance();
        ChildMonsterPools::ResetForTests();
        InstallGameUi();
        AssetDatabase::SetRoot(AssetDatabase::FindDefaultRoot(""));
        AssetDatabase::ClearOverlays();
        ui::InstallFontAssets();
        ui::InstallGameFonts();
        PlayerPrefs::Open(PrefsFileIn(profile.string()));
        SetNetworkReachable(true);
        services.emplace();
        AudioMixer::Open({"dummy"});
        world = std::make_unique<World>();
        InstallSceneLoader(*world);
        AttachTestAdScreen(*world);
        Input::Reset();
        Input::SetSource(&pointer);
        world->LoadSceneNow("Start");
        Time::UseFixedStep(1.0 / 60);
    }
    ~HeadlessGame() {
        AppHooks::RunShutdown();
        world.reset();
        services.reset();
        AudioMixer::Shutdown();
        Input::SetSource(nullptr);
        PlayerPrefs::Close();
        ui::TextSource::Set(nullptr);
        Globals::ResetForTests();
        AppData::ResetInstance();
        ChildMonsterPools::ResetForTests();
        std::error_code ec;
        fs::remove_all(profile, ec);
    }
    void Frame() {
        AppHooks::RunBeforeFrame();
        world->Tick(1.f / 60);
    }
    // Frames until the start control can be pressed; false if that never comes.
    bool UntilInteractive(double maxSeconds = 5) {
        ui::UiSystem& ui = ui::UiSystem::Of(*world);
        while (Time::timeAsDouble() < maxSeconds) {
            Frame();
            GameView* view = GameView::Existing();
            if (!view || !view->startBtn) continue;
            if (view->NoticeObj && view->NoticeObj->activeSelf()) view->CloseNoticeView();
            glm::vec2 at;
            std::string why;
            ui.Refresh(true);
            if (ui.PlanPress(view->startBtn->gameObject(), at, why)) return true;
        }
        return false;
    }
    // One frame of the UI's own work (see the file's head).
    void UiFrame(GameView* view) {
        view->Update();
        ui::UiSystem& ui = ui::UiSystem::Of(*world);
        ui.Refresh(true);
        benchmark::DoNotOptimize(ui.BuildMesh().vertices().size());
    }

    fs::path profile;
    std::optional<ScopedLocalServices> services;
    std::unique_ptr<World> world;
    ScriptedPointer pointer;
};

void BM_HomeScreenUiFrame(benchmark::State& state) {
    HeadlessGame game;
    if (!game.UntilInteractive()) {
        state.SkipWithError("the home screen never became interactive");
        return;
    }
    GameView* view = GameView::Existing();
    for (int i = 0; i < 30; ++i) game.UiFrame(view);
    for (auto _ : state) game.UiFrame(view);
    state.counters["vertices"] = double(ui::UiSystem::Of(*game.world).BuildMesh().vertices().size());
}
BENCHMARK(BM_HomeScreenUiFrame)->Unit(benchmark::kMicrosecond);

void BM_RunHudUiFrame(benchmark::State& state) {
    HeadlessGame game;
    if (!game.UntilInteractive()) {
        state.SkipWithError("the home screen never became interactive");
        return;
    }
    GameView* view = GameView::Existing();
    view->StartViewEvent();
    float progress = 0;
    for (auto _ : state) {
        // The run's progress message of every frame moves the fill.
        progress = progress >= 1 ? 0 : progress + 0.002f;
        MsgMng::Dispatch(MsgTypeEnum::SetLuChengIngEvet, {progress});
        game.UiFrame(view);
    }
}
BENCHMARK(BM_RunHudUiFrame)->Unit(benchmark::kMicrosecond);

void BM_WinPanelAnimatingUiFrame(benchmark::State& state) {
    HeadlessGame game;
    if (!game.UntilInteractive()) {
        state.SkipWithError("the home screen never became interactive");
        return;
    }
    GameView* view = GameView::Existing();
    view->StartViewEvent();
    MsgMng::Dispatch(MsgTypeEnum::GameFinish, {1, 240});
    for (int i = 0; i < 10; ++i) game.Frame();
    int percent = 0, coins = 0;
    for (auto _ : state) {
        // What the bar animation and the coin counter change in a frame: one percent step with
        // its label, and the counted coins.
        percent = percent >= 100 ? 0 : percent + 1;
        view->l_liWuJingDu->fillAmount = percent * 0.01f;
        view->l_liWuTxt->text = std::to_string(percent) + "%";
        coins = (coins + 7) % 2000;
        view->ReGlobTxt->text = std::to_string(coins);
        game.UiFrame(view);
    }
}
BENCHMARK(BM_WinPanelAnimatingUiFrame)->Unit(benchmark::kMicrosecond);

// Wall time from nothing to the home screen's start control taking presses, headless.
void BM_StartUpToInteractiveHome(benchmark::State& state) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        HeadlessGame game;
        bool ok = game.UntilInteractive();
        auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("the home screen never became interactive");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        state.counters["gameSeconds"] = Time::timeAsDouble();
    }
}
BENCHMARK(BM_StartUpToInteractiveHome)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace td
