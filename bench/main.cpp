// Entry point of the benchmark executable; each bench_*.cpp file registers its benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
