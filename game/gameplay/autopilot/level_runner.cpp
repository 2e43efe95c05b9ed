#include "game/gameplay/autopilot/level_runner.h"

#include <filesystem>

#include "engine/app/session_close.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/scene_io.h"
#include "engine/core/app_hooks.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/player/game_center.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/road/game_road.h"
#include "game/gameplay/road/the_road.h"

namespace td {

namespace {
// What the bus tells the runner about the current run.
struct Outcome {
    bool bossWar = false;
    int bossWarNumber = 0;
    bool finishedZero = false;
};
Outcome g_outcome;
int g_listenKey = 0;

void OnStartBossWar(Msg& msg) {
    g_outcome.bossWar = true;
    g_outcome.bossWarNumber = msg.GetParam<int>(0);
}
void OnGameFinish(Msg& msg) {
    if (msg.GetParam<int>(0) == 0) g_outcome.finishedZero = true;
}
}  // namespace

LevelRunner::LevelRunner() = default;

LevelRunner::~LevelRunner() {
    Stop();
}

bool LevelRunner::Start(const LevelRunnerOptions& o, std::string& error) {
    m_options = o;
    if (o.profileDir.empty()) {
        error = "the level runner needs a profile folder";
        return false;
    }
    logging::Configure(o.logToConsole, o.logFile);
    Application::SetHeadless(true);
    Application::ResetQuit();
    Screen::SetSize(750, 1334);
    Time::Reset();
    Random::InitState(o.seed);
    Globals::ResetForTests();
    AppData::ResetInstance();
    ChildMonsterPools::ResetForTests();
    AssetDatabase::SetRoot(o.assetRoot.empty() ? AssetDatabase::FindDefaultRoot("") : o.assetRoot);
    AssetDatabase::ClearOverlays();
    for (auto& dir : o.overlays) AssetDatabase::AddOverlay(dir);
    std::error_code ec;
    std::filesystem::create_directories(o.profileDir, ec);
    PlayerPrefs::Open(PrefsFileIn(o.profileDir));

    m_world = std::make_unique<World>();
    InstallSceneLoader(*m_world);
    Input::Reset();
    Input::SetSource(&m_pointer);
    m_started = true;
    if (!m_world->LoadSceneNow("Init2")) {
        error = "the game scene 'Init2' cannot be built (see the log)";
        return false;
    }
    if (o.useAutopilot) Autopilot::Enable(m_pointer, o.autopilot);
    MsgMng::AddListener(MsgTypeEnum::StartBossWar, MsgHandler::Static(&OnStartBossWar, &g_listenKey));
    MsgMng::AddListener(MsgTypeEnum::GameFinish, MsgHandler::Static(&OnGameFinish, &g_listenKey));
    // The scene's first frame prepares the stored level; the runner prepares its own.
    Frame();
    return true;
}

void LevelRunner::Frame() {
    AppHooks::RunBeforeFrame();
    m_world->Tick(m_options.dt);
}

RoadRun LevelRunner::PlayRoad(int road, int startNumber) {
    RoadRun run;
    run.road = road;
    run.startNumber = startNumber;
    if (!m_started) return run;
    AppData::Instance()._Lv = road;
    User::Instance()->Data().curNumberLv = startNumber;
    Globals::Instance().BossHaveHp = 0;
    g_outcome = {};
    GameCenter* center = GameCenter::Existing();
    MyGame* player = MyGame::instance.Get();
    if (!center || !player) return run;
    center->CSH();
    if (TheRoad* built = GameRoad::Existing() ? GameRoad::Existing()->currentRoad() : nullptr) {
        run.length = built->roadLength;
        if (RoadBoss* boss = built->Boss.Get()) run.bossCount = boss->count;
    }
    double begin = Time::timeAsDouble();
    double runStart = -1, finishLine = -1;
    while (Time::timeAsDouble() - begin < m_options.maxSeconds) {
        Frame();
        player = MyGame::instance.Get();
        if (!player) break;
        if (runStart < 0 && Globals::Instance().CurGameType() == GameType::GameIng) {
            runStart = Time::timeAsDouble();
            run.predicted = Autopilot::route().predicted;
        }
        if (finishLine < 0 && player->finishing()) finishLine = Time::timeAsDouble();
        if (run.predicted == 0 && Autopilot::route().found) run.predicted = Autopilot::route().predicted;
        if (g_outcome.bossWar || g_outcome.finishedZero) break;
    }
    run.rows = int(Autopilot::map().rows.size());
    run.finished = g_outcome.bossWar;
    run.failed = g_outcome.finishedZero;
    run.finishNumber = g_outcome.bossWar ? g_outcome.bossWarNumber : (player ? player->MyNumber : 0);
    if (runStart >= 0) run.runSeconds = (finishLine >= 0 ? finishLine : Time::timeAsDouble()) - runStart;
    return run;
}

void LevelRunner::Stop() {
    if (!m_started) return;
    m_started = false;
    Autopilot::Disable();
    AppHooks::RunShutdown();
    m_world.reset();
    Input::SetSource(nullptr);
    CloseAudioAndStores();
    Globals::ResetForTests();
    AppData::ResetInstance();
    ChildMonsterPools::ResetForTests();
    logging::Flush();
}

}  // namespace td
