// Boss war benchmarks: filling the figure pools at scene start (goal: under 15 ms), the busiest war
// frame (300 blue against 280 red figures, all walking, contacts under way; goal: under 0.6 ms of
// CPU for the whole frame: physics, figures, tasks, tweens and animators), and the frame times of
// one whole war from StartBossWar to GameFinish and of its fight (median, p99 and worst as
// counters). The busiest frame is also measured with the render-frame build (goal: both together
// under 0.6 ms) and against crowd size from 100 to 1000 a side (goal: at most 0.8 us per figure);
// the whole war of 1000 against 1000 has a goal of its own (p99 under 2 ms, worst under 3 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/render_frame.h"
#include "engine/render/render_scene.h"
#include "engine/prefs/player_prefs.h"
#include "game/data/app_data.h"
#include "game/frame/app_const.h"
#include "game/frame/globals.h"
#include "game/frame/main.h"
#include "game/frame/manager_base.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/balls/ball.h"
#include "game/gameplay/balls/ball_roster.h"
#include "game/gameplay/balls/child_monster_pools.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/war/boss_role.h"
#include "game/gameplay/war/boss_war.h"
#include "game/gameplay/war/game_mode_base.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

double CpuNow() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A game scene reduced to what the war needs: the hub (no screens, no sound), a ground, the
// figures' keeper with its two parents, and optionally a player and a boss.
class WarScene {
  public:
    WarScene()
        : m_noUi(td::AppConst::UIManager, {}),
          m_noAudio(td::AppConst::AudioManager, {}),
          m_noConfig(td::AppConst::ConfigManager, {}) {
        td::logging::SetMinLevel(td::LogLevel::Error);
        m_dir = std::filesystem::temp_directory_path() / ("td_war_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        td::PlayerPrefs::Open(td::PrefsFileIn(m_dir.string()));
        td::AssetDatabase::SetRoot(TD_SOURCE_ASSET_ROOT);
        Reset();
        td::Random::InitState(11);
        world = std::make_unique<td::World>();
        td::GameObject::Create("Main")->AddComponent<td::Main>();
        td::GameObject* ground = td::GameObject::Create("Ground");
        ground->transform()->SetPosition({0, -0.5f, 0});
        ground->AddComponent<td::BoxCollider>()->size = {60, 1, 60};
        blue = td::GameObject::Create("BlueBalls");
        red = td::GameObject::Create("RedBalls");
        td::GameObject* go = td::GameObject::Create("GameModeBase");
        go->SetActive(false);
        mode = go->AddComponent<td::GameModeBase>();
        mode->blueFatherObj = td::Ref<td::GameObject>(blue);
        mode->redFatherObj = td::Ref<td::GameObject>(red);
    }
    ~WarScene() {
        world.reset();
        Reset();
        td::PlayerPrefs::Close();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // The keeper's first frame: the pools are filled.
    void Fill() {
        mode->gameObject()->SetActive(true);
        world->Tick(kDt);
    }
    void Tick() { world->Tick(kDt); }

    std::unique_ptr<td::World> world;
    td::GameModeBase* mode = nullptr;
    td::GameObject* blue = nullptr;
    td::GameObject* red = nullptr;

  private:
    static void Reset() {
        td::Globals::ResetForTests();
        td::MsgMng::ResetForTests();
        td::Time::Reset();
        td::ChildMonsterPools::ResetForTests();
        td::BossWar::ResetForTests();
        td::BallRoster::ResetForTests();
        td::AppData::ResetInstance();
    }
    td::ScopedManagerFactory m_noUi, m_noAudio, m_noConfig;
    std::filesystem::path m_dir;
};

void BM_WarFillPools(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<WarScene>();
        state.ResumeTiming();
        scene->Fill();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WarFillPools)->Unit(benchmark::kMillisecond)->Iterations(20);

// Two blocks of fighters facing each other across a small gap, so contacts start at once and the
// front rows keep meeting while everyone walks.
std::unique_ptr<WarScene> BusiestWar(int blueCount = 300, int redCount = 280) {
    auto scene = std::make_unique<WarScene>();
    scene->Fill();
    td::ChildMonsterPools& pools = td::ChildMonsterPools::Instance();
    auto place = [&](const char* key, int count, float zFront, float dir) {
        for (int i = 0; i < count; ++i) {
            td::GameObject* go = pools.GetPools(key);
            int row = i / 20, col = i % 20;
            go->transform()->SetPosition({(float(col) - 9.5f) * 0.22f, 0, zFront + dir * float(row) * 0.22f});
            auto* ball = go->GetComponent<td::Ball>();
            ball->RevoidType();
            go->transform()->SetLocalScale(glm::vec3(1));
            ball->IsStartWar = true;
        }
    };
    place(td::ChildMonsterPools::BlueKey, blueCount, -0.15f, -1);
    place(td::ChildMonsterPools::RedKey, redCount, 0.15f, 1);
    for (int i = 0; i < 5; ++i) scene->Tick();
    return scene;
}

// The game scene's sun and camera, the camera where the war puts it: at the end of the player's
// finish move (5 up and 2.3 behind the player, looking 45 degrees down), the player standing at the
// middle of the blue block.
void AddSceneCameraAndLight(float blueDepth) {
    td::GameObject* sun = td::GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    auto* light = sun->AddComponent<td::Light>();
    light->intensity = 1.05f;
    light->ambientColor = {0.5f, 0.52f, 0.58f, 1};
    td::GameObject* eye = td::GameObject::Create("Eye");
    eye->SetTag("MainCamera");
    eye->transform()->SetPositionAndRotation({0, 5.5f, -0.15f - blueDepth * 0.5f - 2.3f}, td::EulerToQuat({45, 0, 0}));
    auto* cam = eye->AddComponent<td::Camera>();
    cam->fieldOfView = 55;
    cam->nearClipPlane = 0.2f;
    cam->farClipPlane = 700;
}

int LiveIn(const td::GameObject* side) {
    int n = 0;
    for (auto& c : side->children())
        if (c->activeSelf()) ++n;
    return n;
}

int LiveBlue(const WarScene& scene) {
    return LiveIn(scene.blue);
}

// Frames of a busiest war, a fresh war every 60 frames (the front rows keep meeting that long);
// with `build`, each frame's render frame is built as the war camera sees it.
void BusiestFrames(benchmark::State& state, int blueCount, int redCount, bool build) {
    std::unique_ptr<WarScene> scene;
    int frames = 0;
    int liveAtStart = 0;
    int contacts = 0;
    double tickTime = 0, buildTime = 0;
    size_t listed = 0, drawn = 0;
    uint64_t triangles = 0;
    for (auto _ : state) {
        if (!scene || frames == 60) {
            state.PauseTiming();
            if (scene) contacts += liveAtStart - LiveBlue(*scene);
            scene.reset();  // one world at a time
            scene = BusiestWar(blueCount, redCount);
            if (build) AddSceneCameraAndLight(float((blueCount + 19) / 20) * 0.22f);
            liveAtStart = LiveBlue(*scene);
            frames = 0;
            state.ResumeTiming();
        }
        double t0 = CpuNow();
        scene->Tick();
        tickTime += CpuNow() - t0;
        if (build) {
            double t = CpuNow();
            td::RenderFrame f = td::BuildRenderFrame(*scene->world, nullptr, 750.f / 1334.f);
            buildTime += CpuNow() - t;
            triangles = std::max(triangles, f.triangleCount());
            listed = td::RenderScene::Of(*scene->world).renderers().size();
            drawn = f.instances.size();
            benchmark::DoNotOptimize(f.instances.data());
        }
        ++frames;
    }
    if (scene) contacts += liveAtStart - LiveBlue(*scene);
    const double n = double(state.iterations());
    state.counters["contacts_per_frame"] = double(contacts) / n;
    state.counters["frame_ms"] = tickTime / n * 1e3;
    state.counters["us_per_figure"] = tickTime / n * 1e6 / double(blueCount + redCount);
    if (build) {
        state.counters["build_ms"] = buildTime / n * 1e3;
        state.counters["triangles"] = double(triangles);
        state.counters["renderers"] = double(listed);
        state.counters["instances"] = double(drawn);
    }
}

void BM_WarBusiestFrame300v280(benchmark::State& state) {
    BusiestFrames(state, 300, 280, false);
}
BENCHMARK(BM_WarBusiestFrame300v280)->Unit(benchmark::kMillisecond)->Iterations(240)->MeasureProcessCPUTime();

// The same frames with the render-frame build: the whole CPU cost of a war frame on a phone
// (goal: under 0.6 ms).
void BM_WarBusiestFrameAndBuild300v280(benchmark::State& state) {
    BusiestFrames(state, 300, 280, true);
}
BENCHMARK(BM_WarBusiestFrameAndBuild300v280)->Unit(benchmark::kMillisecond)->Iterations(240)->MeasureProcessCPUTime();

// Frame cost against crowd size, N against N (goal: at most 0.8 us per figure up to 1000 a side).
void BM_WarBusiestFrameCrowd(benchmark::State& state) {
    BusiestFrames(state, int(state.range(0)), int(state.range(0)), false);
}
BENCHMARK(BM_WarBusiestFrameCrowd)
    ->Arg(100)->Arg(300)->Arg(600)->Arg(1000)
    ->Unit(benchmark::kMillisecond)->Iterations(240)->MeasureProcessCPUTime();

// Triangles and build cost of the largest crowd, as the war camera sees it.
void BM_WarBusiestFrameAndBuild1000v1000(benchmark::State& state) {
    BusiestFrames(state, 1000, 1000, true);
}
BENCHMARK(BM_WarBusiestFrameAndBuild1000v1000)->Unit(benchmark::kMillisecond)->Iterations(120)->MeasureProcessCPUTime();

// The median, 99th percentile and worst of a set of frame times, in milliseconds, as counters.
void Distribution(benchmark::State& state, const std::string& prefix, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size())))] * 1e3; };
    state.counters[prefix + "frames"] = double(times.size());
    state.counters[prefix + "median_ms"] = at(0.5);
    state.counters[prefix + "p99_ms"] = at(0.99);
    state.counters[prefix + "worst_ms"] = times.back() * 1e3;
}

// One whole war as the finish starts it: formations, the turn, the fight, the result sequence.
// The fight is the stretch in which both sides have been told to fight and both still stand:
// every figure walking, meetings under way. Several wars pool their frames; the p99 and worst of
// each war on its own are given as their median over the wars too (the machine's load moves
// single wars).
void WholeWars(benchmark::State& state, int blueCount, int redCount) {
    std::vector<double> times, fight, warP99, warWorst;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<WarScene>();
        scene->Fill();
        td::GameObject* cam = td::GameObject::Create("GameCamera");
        td::GameObject::Create("Eye", cam->transform());
        auto* camAnim = cam->AddComponent<td::Animator>();
        camAnim->SetController("Bundles/Player/Camera");
        auto* player = td::GameObject::Create("Player")->AddComponent<td::MyGame>();
        player->_cameraAnimator = td::Ref<td::Animator>(camAnim);
        auto tmpl = td::AssetDatabase::Load<td::TemplateAsset>(td::BossRole::TemplatePath);
        td::GameObject* bossObj = td::World::Current().Instantiate(tmpl->root());
        bossObj->transform()->SetPosition({0, 0, 7});
        bossObj->GetComponent<td::BossRole>()->MyNumber = redCount;
        scene->Tick();
        player->MyNumber = blueCount;
        bool finished = false;
        td::MsgMng::AddListener(td::MsgTypeEnum::GameFinish,
                                td::MsgHandler::Lambda(nullptr, [&finished](td::Msg&) { finished = true; }));
        state.ResumeTiming();
        std::vector<double> war;
        double t0 = CpuNow();
        td::MsgMng::Dispatch(td::MsgTypeEnum::StartBossWar, {player->MyNumber});
        player->CreateBallZhenXing(true);
        war.push_back(CpuNow() - t0);
        for (int frames = 0; !finished && frames < 60 * 120; ++frames) {
            const td::BossWar& w = td::BossWar::Instance();
            const bool fighting = w.SideOf(true).ready && w.SideOf(false).ready && LiveIn(scene->blue) > 0 &&
                                  LiveIn(scene->red) > 0;
            double t = CpuNow();
            scene->Tick();
            war.push_back(CpuNow() - t);
            if (fighting) fight.push_back(war.back());
        }
        state.PauseTiming();
        scene.reset();
        times.insert(times.end(), war.begin(), war.end());
        std::sort(war.begin(), war.end());
        warP99.push_back(war[std::min(war.size() - 1, size_t(0.99 * double(war.size())))]);
        warWorst.push_back(war.back());
        state.ResumeTiming();
    }
    Distribution(state, "", times);
    Distribution(state, "fight_", fight);
    if (warP99.size() > 1) {
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2] * 1e3;
        };
        state.counters["each_p99_median_ms"] = median(warP99);
        state.counters["each_worst_median_ms"] = median(warWorst);
    }
}

void BM_WarWholeWar300v280(benchmark::State& state) {
    WholeWars(state, 300, 280);
}
BENCHMARK(BM_WarWholeWar300v280)->Unit(benchmark::kMillisecond)->Iterations(1);

// The largest crowds (goal: p99 under 2 ms, worst under 3 ms of CPU).
void BM_WarWholeWar1000v1000(benchmark::State& state) {
    WholeWars(state, 1000, 1000);
}
BENCHMARK(BM_WarWholeWar1000v1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
