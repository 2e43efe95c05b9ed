// Run benchmarks: one headless frame of a run on the busiest packaged road, the autopilot
// steering (goal: under 60 us), and a whole road played by the autopilot from the level
// preparation to the boss (goal: under 0.15 s of wall time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/assets/asset_database.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/gameplay/autopilot/level_runner.h"
#include "game/gameplay/player/game_center.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/road/road_format.h"

namespace td {
namespace {

// The road with the most elements on it.
int BusiestRoad() {
    int best = 1;
    size_t most = 0;
    for (int road = 1; road <= 60; ++road) {
        std::string name = "Road_" + std::to_string(road);
        std::string file = AssetDatabase::Locate("Bundles/Prefab/" + name), text;
        if (file.empty() || !AssetDatabase::ReadFile(file, text)) continue;
        try {
            RoadDesc desc = ParseRoad(text, name);
            if (desc.elements.size() > most) {
                most = desc.elements.size();
                best = road;
            }
        } catch (const std::exception&) {
        }
    }
    return best;
}

struct Session {
    std::filesystem::path profile;
    LevelRunner runner;
    explicit Session(const char* tag) {
        profile = std::filesystem::temp_directory_path() /
                  ("td_run_bench_" + std::string(tag) + "_" + std::to_string(getpid()));
        LevelRunnerOptions o;
        o.assetRoot = TD_SOURCE_ASSET_ROOT;
        o.profileDir = profile.string();
        std::string error;
        if (!runner.Start(o, error)) throw std::runtime_error(error);
    }
    ~Session() {
        runner.Stop();
        std::error_code ec;
        std::filesystem::remove_all(profile, ec);
    }
    bool Running() {
        MyGame* p = MyGame::instance.Get();
        return p && Globals::Instance().CurGameType() == GameType::GameIng && p->isMove && !p->finishing();
    }
    // Prepares the road and runs frames until the autopilot has started the run.
    void Begin(int road, int start) {
        AppData::Instance()._Lv = road;
        User::Instance()->Data().curNumberLv = start;
        GameCenter::Existing()->CSH();
        for (int i = 0; i < 600 && !Running(); ++i) runner.Frame();
    }
};

void BM_RunFrameBusiestRoad(benchmark::State& state) {
    Session s("frame");
    int road = BusiestRoad();
    s.Begin(road, 10);
    for (auto _ : state) {
        if (!s.Running()) {
            state.PauseTiming();
            s.Begin(road, 10);
            state.ResumeTiming();
        }
        s.runner.Frame();
    }
    state.SetLabel("road " + std::to_string(road));
}
BENCHMARK(BM_RunFrameBusiestRoad)->Unit(benchmark::kMicrosecond);

void BM_AutoplayWholeRoad(benchmark::State& state) {
    Session s("road");
    int road = BusiestRoad();
    for (auto _ : state) {
        RoadRun r = s.runner.PlayRoad(road, 10);
        if (!r.finished) state.SkipWithError("the autopilot did not reach the finish");
    }
    state.SetLabel("road " + std::to_string(road));
}
BENCHMARK(BM_AutoplayWholeRoad)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace td
