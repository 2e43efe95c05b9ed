/*
 * Runs one headless game session and plays roads in it frame by frame. The game reports how a run
 * ended through two bus messages, whose listeners write into one file-wide record. PlayRoad clears
 * that record and polls it after each frame, and PlayWar goes on from what PlayRoad left there, so
 * a war can only follow a road that reached the boss. Start has to come first. The session lives
 * in process-wide state that Start and Stop both reset, so two runners at once would disturb each
 * other.
 */
#include "game/gameplay/autopilot/level_runner.h"

#include <filesystem>

#include "engine/app/session_close.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/scene_io.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/app_hooks.h"
#include "engine/core/log.h"
#include "engine/core/platform_info.h"
#include "engine/core/random.h"
#include "engine/core/stop_signal.h"
#include "engine/core/time.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/data/asset_path_util.h"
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
    // Stays set until PlayRoad replaces the whole record.
    bool finishedZero = false;
    bool finishSeen = false;  // any GameFinish, with its two arguments
    int finishCode = 0;
    int finishReward = 0;
};
Outcome g_outcome;
// Only the address is used here, as the shared key of both listeners.
int g_listenKey = 0;

void OnStartBossWar(Msg& msg) {
    g_outcome.bossWar = true;
    g_outcome.bossWarNumber = msg.GetParam<int>(0);
}
void OnGameFinish(Msg& msg) {
    if (msg.GetParam<int>(0) == 0) g_outcome.finishedZero = true;
    g_outcome.finishSeen = true;
    g_outcome.finishCode = msg.GetParam<int>(0);
    g_outcome.finishReward = msg.GetParam<int>(1);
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
    // Headless: the game's sounds run on SDL's dummy driver, never through the speakers.
    AudioMixer::Open({"dummy"});
    Screen::SetSize(750, 1334);
    // The clock, the random stream and the singletons outlive a session, so they are reset before
    // the world is built on them.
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
    // Set before the scene loads, so that Stop still undoes the setup when the load fails.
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

// The hooks go first: the enabled autopilot moves the pointer there, and the tick then samples it
// in the same frame.
void LevelRunner::Frame() {
    AppHooks::RunBeforeFrame();
    m_world->Tick(FrameInput::Sample(m_options.dt, -1, &m_pointer));
}

// A result with neither `finished` nor `failed` set means the run was not played, ran out of time,
// was stopped or lost its player.
RoadRun LevelRunner::PlayRoad(int road, int startNumber) {
    RoadRun run;
    run.road = road;
    run.startNumber = startNumber;
    if (!m_started) return run;
    // Each road draws from a stream of its own, so that a road plays the same whatever was
    // played before it (a war, another road, the same road from another start).
    Random::InitState(m_options.seed * 1000003u + uint64_t(road));
    // Stored before CSH, which prepares the level from them.
    AppData::Instance()._Lv = road;
    User::Instance()->Data().curNumberLv = startNumber;
    // A lost war leaves the boss's remaining count here, which must not carry over into this road.
    Globals::Instance().BossHaveHp = 0;
    // Cleared before the level is prepared; an old boss war or zero finish would end the loop
    // below after one frame.
    g_outcome = {};
    GameCenter* center = GameCenter::Existing();
    MyGame* player = MyGame::instance.Get();
    if (!center || !player) return run;
    center->CSH();
    if (TheRoad* built = GameRoad::Existing() ? GameRoad::Existing()->currentRoad() : nullptr) {
        run.length = built->roadLength;
        if (RoadBoss* boss = built->Boss.Get()) run.bossCount = boss->count;
    } else {
        // Nothing to play: say why instead of waiting out the time limit on an empty level.
        run.roadError = AssetDatabase::ImportError(AssetPaths::Road(road));
        if (run.roadError.empty()) run.roadError = "no road '" + AssetPaths::Road(road) + "' was built";
        return run;
    }
    double begin = Time::timeAsDouble();
    double runStart = -1, finishLine = -1;
    // Game time, counted from the level preparation, so the wait before the run starts uses up the
    // limit too.
    while (Time::timeAsDouble() - begin < m_options.maxSeconds) {
        Frame();
        // Fetched again because the player may go away during a frame.
        player = MyGame::instance.Get();
        if (!player) break;
        if (runStart < 0 && Globals::Instance().CurGameType() == GameType::GameIng) {
            runStart = Time::timeAsDouble();
            run.predicted = Autopilot::route().predicted;
        }
        if (finishLine < 0 && player->finishing()) finishLine = Time::timeAsDouble();
        // Catches a route found only after the run began. The first prediction other than 0 is
        // kept: after 120, a later plan of 90 changes nothing.
        if (run.predicted == 0 && Autopilot::route().found) run.predicted = Autopilot::route().predicted;
        // Tested before the stop signal, so a run that ends in the same frame as the signal still
        // counts as ended.
        if (g_outcome.bossWar || g_outcome.finishedZero) break;
        if (StopSignal::Received()) {
            run.stopped = true;
            break;
        }
    }
    run.rows = int(Autopilot::map().rows.size());
    run.finished = g_outcome.bossWar;
    run.failed = g_outcome.finishedZero;
    run.finishNumber = g_outcome.bossWar ? g_outcome.bossWarNumber : (player ? player->MyNumber : 0);
    // Time after the finish line is left out: a start at 2 s, the line at 32 s and the boss
    // message at 33.5 s give 30. Without a finish line the time runs to the last frame, and a run
    // that never started keeps 0.
    if (runStart >= 0) run.runSeconds = (finishLine >= 0 ? finishLine : Time::timeAsDouble()) - runStart;
    return run;
}

WarRun LevelRunner::PlayWar(double maxSeconds) {
    WarRun w;
    if (!m_started || !g_outcome.bossWar) return w;
    // A GameFinish seen before this point must not end the war at once.
    g_outcome.finishSeen = false;
    double begin = Time::timeAsDouble();
    while (!g_outcome.finishSeen && Time::timeAsDouble() - begin < maxSeconds && !StopSignal::Received()) Frame();
    if (!g_outcome.finishSeen) return w;
    w.played = true;
    w.code = g_outcome.finishCode;
    // A win with a reward of 40 gives 40; a loss that leaves the boss 12 gives -12.
    w.margin = w.code == 1 ? g_outcome.finishReward : -Globals::Instance().BossHaveHp;
    w.seconds = Time::timeAsDouble() - begin;
    return w;
}

// Ignored before Start, and a call that changes nothing does not enable the autopilot again.
void LevelRunner::SetSteering(bool steer) {
    if (!m_started || !m_options.useAutopilot || m_options.autopilot.steer == steer) return;
    m_options.autopilot.steer = steer;
    Autopilot::Enable(m_pointer, m_options.autopilot);
}

void LevelRunner::Stop() {
    if (!m_started) return;
    // Cleared first, so a second call, such as the destructor's after an explicit Stop, does
    // nothing.
    m_started = false;
    Autopilot::Disable();
    AppHooks::RunShutdown();
    // The autopilot and the shutdown hooks are finished while the world still exists; the
    // singletons are reset only after it is gone.
    m_world.reset();
    // The source is a member of this runner and must not stay registered after it.
    Input::SetSource(nullptr);
    CloseAudioAndStores();
    Globals::ResetForTests();
    AppData::ResetInstance();
    ChildMonsterPools::ResetForTests();
    logging::Flush();
}

}  // namespace td
