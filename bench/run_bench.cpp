// Run benchmarks: one headless frame of a run on the busiest packaged road, the autopilot
// steering (goal: under 60 us), and a whole road played by the autopilot from the level
// preparation to the boss (goal: under 0.15 s of wall time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/run_session.h"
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

using bench::BusiestRoad;

struct Session : bench::RunSession {
    explicit Session(const char* tag) : RunSession(std::string("run_") + tag) {}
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
