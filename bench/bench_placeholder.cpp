/*
 * Times a loop whose body only keeps a constant alive.
 */
#include <benchmark/benchmark.h>
static void Nothing(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(0); }
BENCHMARK(Nothing);
BENCHMARK_MAIN();
