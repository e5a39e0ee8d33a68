// `chirpomat --version` as a whole process, and a conversion beside it. A short command costs
// mostly what the loader does before main(): mapping and relocating every shared library the
// executable needs. Counted is the child's own CPU time, user and system, so neither waiting for it
// nor the spawn in this process adds to the figure.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"

namespace chirpomat::bench {
namespace {

void BM_VersionProcess(benchmark::State& state) {
    double cpuMs = 0.0;
    for (auto _ : state) {
        const auto run = runToCleanExit(CHIRPOMAT_EXE, {"--version"});
        if (!run) {
            state.SkipWithError("chirpomat --version did not run to a clean exit");
            return;
        }
        cpuMs += run->cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VersionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// `chirpomat convert` of a typical song as a whole process, to hold against
// --version: what a conversion adds to starting the program.
void BM_ConvertProcess(benchmark::State& state) {
    const std::string song = std::string(CHIRPOMAT_SONGS_DIR) + "/d_e2m1.mid";
    double cpuMs = 0.0;
    for (auto _ : state) {
        const auto run = runToCleanExit(CHIRPOMAT_EXE, {"convert", song});
        if (!run) {
            state.SkipWithError("chirpomat convert d_e2m1.mid did not run to a clean exit");
            return;
        }
        cpuMs += run->cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace chirpomat::bench
