// Stored preferences: one durable flush of a small store after one change, as the game does
// when it saves progress.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "engine/prefs/player_prefs.h"

static void BM_PrefsFlushOneChange(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / ("td_bench_prefs_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    td::PrefsStore s;
    s.Open(td::PrefsFileIn(dir.string()));
    for (int k = 0; k < 20; ++k) s.SetString("key" + std::to_string(k), std::string(120, 'x'));
    s.Flush();
    int i = 0;
    for (auto _ : state) {
        s.SetInt("counter", ++i);
        benchmark::DoNotOptimize(s.Flush());
    }
    s.Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsFlushOneChange)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
