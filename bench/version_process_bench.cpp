// `chirpomat --version` as a whole process, and a conversion beside it. A short command costs
// mostly what the loader does before main(): mapping and relocating every shared library the
// executable needs. Counted is the child's own CPU time, user and system, so neither waiting for it
// nor the spawn in this process adds to the figure. A batch of every test song, on one thread
// and on two, shows what converting songs side by side gains.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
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

// Every test song converted by one `chirpomat convert --out-dir` process, with
// as many songs at once as `jobs` says, and with each song's picture drawn when
// `picture` is 1: the wall time of jobs 1 against jobs 2 is the batch's
// speed-up, its cpu_ms what the threads cost besides.
void BM_BatchProcess(benchmark::State& state) {
    std::vector<std::string> args{"convert"};
    std::vector<std::string> songs;
    for (const auto& entry : std::filesystem::directory_iterator(CHIRPOMAT_SONGS_DIR)) {
        if (entry.path().extension() == ".mid") songs.push_back(entry.path().string());
    }
    std::sort(songs.begin(), songs.end());
    args.insert(args.end(), songs.begin(), songs.end());
    args.insert(args.end(), {"--out-dir", "batch", "--report", "--no-settings", "--jobs",
                             std::to_string(state.range(0))});
    if (state.range(1) != 0) args.emplace_back("--picture");
    measureProcess(state, args);
}
BENCHMARK(BM_BatchProcess)
    ->ArgNames({"jobs", "picture"})
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace chirpomat::bench
