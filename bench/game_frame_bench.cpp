// Whole-frame benchmarks of the real game scene: the game frame (the hub, the road, the player,
// the figures, the war) and the building of the render frame the window would draw from it, as
// the scene's own camera and light see it (750 x 1334, a phone held upright). Measured on the
// busiest road and its war, frame by frame; goals: a run frame with its build under 60 us, its
// slowest 1% under 60 us and its worst under 0.2 ms without the build. And the shutdown after the
// war (goal: under 50 ms).
//
// Headless runs draw nothing, so the build is called here after each frame exactly as the render
// system calls it at frame step 8.
#include <benchmark/benchmark.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/run_session.h"
#include "engine/assets/asset_database.h"
#include "engine/audio/audio_mixer.h"
#include "engine/render/render_frame.h"
#include "game/data/app_data.h"
#include "game/data/user.h"
#include "game/frame/globals.h"
#include "game/frame/msg_mng.h"
#include "game/gameplay/autopilot/level_runner.h"
#include "game/gameplay/player/game_center.h"
#include "game/gameplay/player/my_game.h"
#include "game/gameplay/road/road_format.h"
#include "platform/outside_services.h"

namespace td {
namespace {

constexpr float kAspect = 750.f / 1334.f;

double CpuNow() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Where the war of the road being played stands, from the bus.
bool g_warStarted = false, g_warFinished = false;
int g_listenKey = 0;
void OnStartBossWar(Msg&) { g_warStarted = true; }
void OnGameFinish(Msg&) { g_warFinished = true; }

using bench::BusiestRoad;

struct Session : bench::RunSession {
    explicit Session(const char* tag) : RunSession(std::string("game_frame_") + tag) {}
    // One frame and its render-frame build; the two CPU times are added to the sums.
    // With `counted`, callgrind instruments the game frame and stops before the build.
    RenderFrame FrameAndBuild(double& game, double& build, bool counted = false) {
        double t0 = CpuNow();
        runner.Frame();
        if (counted) CALLGRIND_STOP_INSTRUMENTATION;
        double t1 = CpuNow();
        RenderFrame f = BuildRenderFrame(runner.world(), nullptr, kAspect);
        double t2 = CpuNow();
        game += t1 - t0;
        build += t2 - t1;
        return f;
    }
};

struct Times {
    std::vector<double> game, build, both;
    uint64_t mostTriangles = 0;
    void Add(double g, double b, const RenderFrame& f) {
        game.push_back(g);
        build.push_back(b);
        both.push_back(g + b);
        mostTriangles = std::max(mostTriangles, f.triangleCount());
    }
};

// The median, 99th percentile and worst of a set of frame times, in microseconds, as counters.
void Distribution(benchmark::State& state, const std::string& prefix, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size())))] * 1e6; };
    state.counters[prefix + "median_us"] = at(0.5);
    state.counters[prefix + "p99_us"] = at(0.99);
    state.counters[prefix + "worst_us"] = times.back() * 1e6;
}

// A run frame on the busiest road with its build; the iteration time is the two together.
void BM_GameRunFrameAndBuild(benchmark::State& state) {
    Session s("run");
    int road = BusiestRoad();
    s.Begin(road, 10);
    double game = 0, build = 0;
    uint64_t triangles = 0;
    for (auto _ : state) {
        if (!s.Running()) {
            state.PauseTiming();
            s.Begin(road, 10);
            state.ResumeTiming();
        }
        RenderFrame f = s.FrameAndBuild(game, build);
        triangles = std::max(triangles, f.triangleCount());
    }
    const double n = double(state.iterations());
    state.counters["game_us"] = game / n * 1e6;
    state.counters["build_us"] = build / n * 1e6;
    state.counters["most_triangles"] = double(triangles);
    state.SetLabel("road " + std::to_string(road));
}
BENCHMARK(BM_GameRunFrameAndBuild)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The whole busiest road and then its war, frame by frame: the frame-time distributions of the
// run (start to StartBossWar) and of the war (to GameFinish), for the game frame alone, the build
// alone and the two together.
void BM_GameRoadAndWarFrames(benchmark::State& state) {
    Session s("road");
    int road = BusiestRoad();
    Times run, war;
    bool& started = g_warStarted;
    bool& finished = g_warFinished;
    MsgMng::AddListener(MsgTypeEnum::StartBossWar, MsgHandler::Static(&OnStartBossWar, &g_listenKey));
    MsgMng::AddListener(MsgTypeEnum::GameFinish, MsgHandler::Static(&OnGameFinish, &g_listenKey));
    // TD_FRAME_DUMP=FILE writes every frame's times, to tell which frames make the slowest 1%: a
    // line a frame, "frame war game_us build_us", frame counted from the start of the run (0
    // again for each pass), war 1 from the frame the war starts.
    const char* dumpPath = std::getenv("TD_FRAME_DUMP");
    FILE* dump = dumpPath ? std::fopen(dumpPath, "w") : nullptr;
    // TD_COUNT_FRAMES=A-B, under valgrind --tool=callgrind --instr-atstart=no, counts the game
    // frames A to B of each pass (not their builds): a stretch's instructions and calls, steady
    // from run to run.
    int countFrom = -1, countTo = -1;
    if (const char* c = std::getenv("TD_COUNT_FRAMES")) std::sscanf(c, "%d-%d", &countFrom, &countTo);
    for (auto _ : state) {
        started = finished = false;
        s.Begin(road, 10);
        for (int i = 0; i < 60 * 240 && !finished; ++i) {
            double g = 0, b = 0;
            const bool inWar = started;
            const bool count = i >= countFrom && i <= countTo;
            if (count) CALLGRIND_START_INSTRUMENTATION;
            RenderFrame f = s.FrameAndBuild(g, b, count);
            (inWar ? war : run).Add(g, b, f);
            if (dump) std::fprintf(dump, "%d %d %.2f %.2f\n", i, inWar ? 1 : 0, g * 1e6, b * 1e6);
        }
        if (!finished) state.SkipWithError("the war did not finish");
    }
    if (dump) std::fclose(dump);
    MsgMng::RemoveListener(MsgTypeEnum::StartBossWar, MsgHandler::Static(&OnStartBossWar, &g_listenKey));
    MsgMng::RemoveListener(MsgTypeEnum::GameFinish, MsgHandler::Static(&OnGameFinish, &g_listenKey));
    Distribution(state, "run_", run.game);
    Distribution(state, "run_build_", run.build);
    Distribution(state, "run_both_", run.both);
    Distribution(state, "war_", war.game);
    Distribution(state, "war_build_", war.build);
    Distribution(state, "war_both_", war.both);
    state.counters["run_frames"] = double(run.game.size());
    state.counters["war_frames"] = double(war.game.size());
    state.counters["run_most_triangles"] = double(run.mostTriangles);
    state.counters["war_most_triangles"] = double(war.mostTriangles);
    state.SetLabel("road " + std::to_string(road));
}
BENCHMARK(BM_GameRoadAndWarFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// Closing the game after the busiest road's war, as the host does: the shutdown hooks (the event
// store commits), the scene's teardown, the audio output closed while the preferences are
// committed. Goal: under 50 ms of wall time after the last frame.
void BM_ShutdownAfterWar(benchmark::State& state) {
    int road = 0;
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        {
            AudioMixer::Open({"dummy"});  // as a headless host does; the window opens the real device
            Session s("shutdown");
            OutsideServices::OpenEventStore(s.profile.string());
            if (road == 0) road = BusiestRoad();
            g_warFinished = false;
            MsgMng::AddListener(MsgTypeEnum::GameFinish, MsgHandler::Static(&OnGameFinish, &g_listenKey));
            s.Begin(road, 10);
            for (int i = 0; i < 60 * 240 && !g_warFinished; ++i) s.runner.Frame();
            MsgMng::RemoveListener(MsgTypeEnum::GameFinish, MsgHandler::Static(&OnGameFinish, &g_listenKey));
            if (!g_warFinished) state.SkipWithError("the war did not finish");
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            s.runner.Stop();
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1e3;
    state.counters["worst_ms"] = times.back() * 1e3;
    state.SetLabel("road " + std::to_string(road));
}
BENCHMARK(BM_ShutdownAfterWar)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace td
