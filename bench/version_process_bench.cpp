// `chirpomat --version` as a whole process, and a conversion beside it. A short command costs
// mostly what the loader does before main(): mapping and relocating every shared library the
// executable needs. Counted is the child's own CPU time, user and system, so neither waiting for it
// nor the spawn in this process adds to the figure.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"

namespace chirpomat::bench {
namespace {

// Runs `chirpomat args` as a whole process each iteration and reports its
// CPU, in milliseconds, as cpu_ms.
void measureProcess(benchmark::State& state, const std::vector<std::string>& args) {
    double cpuMs = 0.0;
    for (auto _ : state) {
        const auto run = runToCleanExit(CHIRPOMAT_EXE, args);
        if (!run) {
            state.SkipWithError("chirpomat did not run to a clean exit");
            return;
        }
        cpuMs += run->cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
}

void BM_VersionProcess(benchmark::State& state) { measureProcess(state, {"--version"}); }
BENCHMARK(BM_VersionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// `chirpomat convert` of a typical song as a whole process, to hold against
// --version: what a conversion adds to starting the program.
void BM_ConvertProcess(benchmark::State& state) {
    // --no-settings: nothing is saved beside the song in the source tree.
    measureProcess(state,
                   {"convert", std::string(CHIRPOMAT_SONGS_DIR) + "/d_e2m1.mid", "--no-settings"});
}
BENCHMARK(BM_ConvertProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace chirpomat::bench
