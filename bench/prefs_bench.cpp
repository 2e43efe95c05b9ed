// Stored preferences: one durable flush of a store of about 20 keys after one key changed, as the
// game does each time it saves progress (goal: median under 5 ms), and opening that store at
// start-up. The store lives in the system's temporary folder; on a RAM-backed folder the syncs
// cost nothing, so run it where the profile would live (TMPDIR=...) for figures that mean
// something.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "engine/prefs/player_prefs.h"

namespace {

namespace fs = std::filesystem;

struct BenchStore {
    fs::path dir;
    std::string file;
    BenchStore() {
        dir = fs::temp_directory_path() / ("td_bench_prefs_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = td::PrefsFileIn(dir.string());
        td::PrefsStore s;
        s.Open(file);
        // Sizes like the game's: two JSON records of some hundred bytes, a skin list, flags.
        for (int k = 0; k < 20; ++k)
            s.SetString("key" + std::to_string(k), std::string(k < 2 ? 600 : 60, 'x'));
        s.SetInt("KQ_ios", 1);
    }
    ~BenchStore() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

void BM_PrefsFlushOneChange(benchmark::State& state) {
    BenchStore bench;
    td::PrefsStore s;
    if (!s.Open(bench.file)) {
        state.SkipWithError("the store cannot be opened");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        s.SetString("key0", std::string(600, char('a' + ++i % 26)));
        if (!s.Flush()) {
            state.SkipWithError("flush failed");
            break;
        }
    }
}
BENCHMARK(BM_PrefsFlushOneChange)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

void BM_PrefsOpen(benchmark::State& state) {
    BenchStore bench;
    for (auto _ : state) {
        td::PrefsStore s;
        benchmark::DoNotOptimize(s.Open(bench.file));
    }
}
BENCHMARK(BM_PrefsOpen)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace
