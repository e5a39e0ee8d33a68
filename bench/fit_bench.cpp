// The settings search on a whole song, as `chirpomat fit` runs it.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "fit/fit_search.h"

namespace chirpomat::bench {
namespace {

// The search on d_e2m1 from the default settings with `jobs` conversions at
// once; candidates_per_s is the figure to hold against the goal of a test
// song in under 2 s on two cores, and best_weighted_loss says what the
// search found for it. top=1000 keeps every branch open, so the count is
// the same whatever it finds first.
void BM_FitSong(benchmark::State& state) {
    const Bytes song = test::readBytes(std::filesystem::path(CHIRPOMAT_SONGS_DIR) / "d_e2m1.mid");
    const auto jobs = static_cast<unsigned>(state.range(0));
    const auto top = static_cast<std::size_t>(state.range(1));
    FitOptions options;
    options.jobs = jobs;
    options.top = top;
    std::size_t candidates = 0;
    std::int64_t bestLoss = 0;
    for (auto _ : state) {
        const FitRanking ranking = fitSong(song, ConversionRequest{}, options);
        candidates = ranking.tried();
        if (!ranking.candidates.empty()) bestLoss = ranking.candidates.front().outcome.weightedLoss;
        benchmark::DoNotOptimize(ranking.candidates.data());
    }
    state.counters["candidates"] = static_cast<double>(candidates);
    state.counters["best_weighted_loss"] = static_cast<double>(bestLoss);
    state.counters["candidates_per_s"] = benchmark::Counter(
        static_cast<double>(candidates) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FitSong)
    ->ArgNames({"jobs", "top"})
    ->ArgsProduct({{1, 2}, {5, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace chirpomat::bench
