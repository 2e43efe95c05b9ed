// Analytics from the game's side and the event store behind it. Goals: recording one event
// (a level start, or an ad event with its log line) takes a median under 20 us on the main
// thread, with the store's writer committing in the background; the store commits at least
// 10,000 events per second (items_per_second of BM_EventStoreCommit). The store lives in the
// system's temporary folder; run with TMPDIR=... on the disk the profile would use.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/services/ad_report.h"
#include "game/services/analytics_helper.h"
#include "platform/outside_services.h"

namespace {

namespace fs = std::filesystem;

// A world, a local set of services with an event store on disk, and no console output.
struct BenchServices {
    fs::path dir;
    std::unique_ptr<td::World> world;
    std::unique_ptr<td::ScopedLocalServices> services;
    bool ok = false;
    BenchServices() {
        dir = fs::temp_directory_path() / ("td_bench_services_" + std::to_string(getpid()));
        fs::remove_all(dir);
        td::logging::Configure(false, "");
        world = std::make_unique<td::World>();
        services = std::make_unique<td::ScopedLocalServices>();
        ok = (*services)->store.Open(td::EventStore::FileIn(dir.string()));
    }
    ~BenchServices() {
        services.reset();
        world.reset();
        td::logging::Configure(true, "");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

auto Max = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };

void BM_AnalyticsLevelStart(benchmark::State& state) {
    BenchServices bench;
    if (!bench.ok) {
        state.SkipWithError("the event store cannot be opened");
        return;
    }
    td::AnalyticsHelper* analytics = td::AnalyticsHelper::Instance();
    int level = 0;
    for (auto _ : state) analytics->LogLevelStart(++level);
}
BENCHMARK(BM_AnalyticsLevelStart)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);

void BM_AdEventReport(benchmark::State& state) {
    BenchServices bench;
    if (!bench.ok) {
        state.SkipWithError("the event store cannot be opened");
        return;
    }
    for (auto _ : state)
        td::ad_report::Report(td::AnalyticsAdType::RewardedVideo, td::AnalyticsAdAction::Show);
}
BENCHMARK(BM_AdEventReport)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("max", Max)
    ->ReportAggregatesOnly(true);

void BM_EventStoreCommit(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("td_bench_store_" + std::to_string(getpid()));
    fs::remove_all(dir);
    td::EventStore store;
    if (!store.Open(td::EventStore::FileIn(dir.string()))) {
        state.SkipWithError("the event store cannot be opened");
        return;
    }
    const int64_t batch = state.range(0);
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i) {
            td::EventRecord e;
            e.kind = "ad";
            e.name = "Request";
            e.text1 = "RewardedVideo";
            e.text2 = "Mediation";
            e.text3 = "12";
            store.Append(std::move(e));
        }
        if (!store.Flush()) {
            state.SkipWithError("the commit failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    store.Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_EventStoreCommit)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
