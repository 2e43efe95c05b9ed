// Entry point of the benchmark executable; each *_bench.cpp file registers its benchmarks. The
// game's modules are installed first, as the host does, so every scene, template and sound the
// benchmarks load is known.
#include <benchmark/benchmark.h>

#include "app/game_modules.h"
#include "engine/core/huge_pages.h"

int main(int argc, char** argv) {
    td::huge_pages::Prefer();
    td::InstallGameModules();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
