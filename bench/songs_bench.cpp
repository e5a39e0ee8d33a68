// Convert, with default settings, on each song of the test data.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_support.h"
#include "state/conversion_state.h"

namespace chirpomat::bench {
namespace {

// Rows the sampler walks in one Convert with default settings: the whole song
// once, and again up to the last bar that fits when the budget runs out.
struct Work {
    std::int64_t rows = 0;
    int passes = 0;
};

// A session reports only its last pass, so two are needed: one without a memory limit counts the
// whole song, one with the default budget tells whether a second pass ran. If the whole song is
// 19200 rows and the limited pass covers 11520, the work is 30720 rows in 2 passes. A failed Open
// or Convert gives zeros.
Work measureWork(const std::filesystem::path& song) {
    Session unlimited(song);
    if (!unlimited.open()) return {};
    unlimited.app().controls().budgetText = std::to_string(kNoMemLimit);
    if (!unlimited.convert()) return {};
    Work work{unlimited.rowsOfLastPass(), 1};

    // A new session removes the saved settings, so the unlimited budget above does not carry over.
    Session fitted(song);
    if (!fitted.open() || !fitted.convert()) return {};
    if (fitted.lastPass()->barLimit.has_value()) {
        work.rows += fitted.rowsOfLastPass();
        work.passes = 2;
    }
    return work;
}

void convertSong(benchmark::State& state, const std::filesystem::path& song) {
    Session session(song);
    if (!session.open()) {
        state.SkipWithError(("Open failed: " + session.lastError()).c_str());
        return;
    }
    // Measured outside the timed loop, as it converts the song twice more itself.
    const Work work = measureWork(song);
    for (auto _ : state) {
        if (!session.convert()) {
            state.SkipWithError(("Convert failed: " + session.lastError()).c_str());
            return;
        }
    }
    state.counters["passes"] = work.passes;
    state.counters["rows_per_bar"] = session.lastPass()->rowsPerBar;
    state.counters["patterns"] = static_cast<double>(session.lastExtent()->patterns);
    state.counters["slot_rows"] = static_cast<double>(work.rows * kVoiceCount);
    // The work is that of one Convert; this flag multiplies it by the iterations before dividing
    // by the time.
    state.counters["slot_rows_per_s"] =
        benchmark::Counter(static_cast<double>(work.rows * kVoiceCount),
                           benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

void registerSongBenchmarks(const std::filesystem::path& songDir) {
    std::vector<std::filesystem::path> songs;
    std::error_code ec;
    // With `ec`, a directory that cannot be opened yields no entries instead of throwing, and no
    // song benchmark is registered.
    for (const auto& entry : std::filesystem::directory_iterator(songDir, ec)) {
        if (entry.path().extension() == ".mid") songs.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the benchmarks in the same order between runs.
    std::ranges::sort(songs);
    for (const auto& song : songs) {
        benchmark::RegisterBenchmark(("BM_ConvertSong/" + song.stem().string()).c_str(),
                                     [song](benchmark::State& state) { convertSong(state, song); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace chirpomat::bench
