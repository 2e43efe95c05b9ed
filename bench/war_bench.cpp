// Boss war benchmarks: filling the figure pools at scene start (goal: under 15 ms), the busiest war
// frame (300 blue against 280 red figures, all walking, contacts under way; goal: under 0.6 ms of
// CPU for the whole frame: physics, figures, tasks, tweens and animators), and the frame times of
// one whole war from StartBossWar to GameFinish and of its fight (median, p99 and worst as
// counters).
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
std::unique_ptr<WarScene> BusiestWar() {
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
    place(td::ChildMonsterPools::BlueKey, 300, -0.15f, -1);
    place(td::ChildMonsterPools::RedKey, 280, 0.15f, 1);
    for (int i = 0; i < 5; ++i) scene->Tick();
    return scene;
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

void BM_WarBusiestFrame300v280(benchmark::State& state) {
    std::unique_ptr<WarScene> scene;
    int frames = 0;
    int liveAtStart = 0;
    int contacts = 0;
    for (auto _ : state) {
        if (!scene || frames == 60) {
            state.PauseTiming();
            if (scene) contacts += liveAtStart - LiveBlue(*scene);
            scene.reset();  // one world at a time
            scene = BusiestWar();
            liveAtStart = LiveBlue(*scene);
            frames = 0;
            state.ResumeTiming();
        }
        scene->Tick();
        ++frames;
    }
    if (scene) contacts += liveAtStart - LiveBlue(*scene);
    state.counters["contacts_per_frame"] = double(contacts) / double(state.iterations());
}
BENCHMARK(BM_WarBusiestFrame300v280)->Unit(benchmark::kMillisecond)->Iterations(240)->MeasureProcessCPUTime();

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
// every figure walking, meetings under way.
void BM_WarWholeWar300v280(benchmark::State& state) {
    std::vector<double> times, fight;
    int frames = 0;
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
        bossObj->GetComponent<td::BossRole>()->MyNumber = 280;
        scene->Tick();
        player->MyNumber = 300;
        bool finished = false;
        td::MsgMng::AddListener(td::MsgTypeEnum::GameFinish,
                                td::MsgHandler::Lambda(nullptr, [&finished](td::Msg&) { finished = true; }));
        state.ResumeTiming();
        double t0 = CpuNow();
        td::MsgMng::Dispatch(td::MsgTypeEnum::StartBossWar, {player->MyNumber});
        player->CreateBallZhenXing(true);
        times.push_back(CpuNow() - t0);
        while (!finished && frames < 60 * 120) {
            const td::BossWar& war = td::BossWar::Instance();
            const bool fighting = war.SideOf(true).ready && war.SideOf(false).ready && LiveIn(scene->blue) > 0 &&
                                  LiveIn(scene->red) > 0;
            double t = CpuNow();
            scene->Tick();
            times.push_back(CpuNow() - t);
            if (fighting) fight.push_back(times.back());
            ++frames;
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    Distribution(state, "", times);
    Distribution(state, "fight_", fight);
}
BENCHMARK(BM_WarWholeWar300v280)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
