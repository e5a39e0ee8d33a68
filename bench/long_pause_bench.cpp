// A song of division 65535 whose only note comes after a pause of 0x0FFFFFFF
// ticks, the longest delta time a file can hold: a sampler that walked every
// tick would take minutes, one that steps from row to row takes a moment.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_support.h"

namespace chirpomat::bench {
namespace {

constexpr int kDivision = 65535;
constexpr std::uint32_t kLongestDelta = 0x0FFFFFFF;

std::filesystem::path longPauseSong() {
    Bytes track;
    appendVlq(track, kLongestDelta);
    track.insert(track.end(), {0x90, 60, 100, 0x00, 0xFF, 0x2F, 0x00});
    const std::filesystem::path path = "long-pause.mid";
    test::writeBytes(path, test::smf(0, kDivision, {track}));
    return path;
}

void BM_LongPauseOpen(benchmark::State& state) {
    Session session(longPauseSong());
    for (auto _ : state) {
        if (!session.open()) {
            state.SkipWithError(("Open failed: " + session.lastError()).c_str());
            return;
        }
    }
    state.counters["steps_offered"] =
        static_cast<double>(session.app().controls().stepChoice.items.size());
}
BENCHMARK(BM_LongPauseOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Argument: the step, 0 for the one Open chooses. 255 is the finest step whose
// bar fits the player (1028 rows), 65535 the coarsest (4 rows).
void BM_LongPauseConvert(benchmark::State& state) {
    Session session(longPauseSong());
    if (!session.open()) {
        state.SkipWithError(("Open failed: " + session.lastError()).c_str());
        return;
    }
    const auto step = static_cast<std::int32_t>(state.range(0));
    if (step != 0 && !session.selectStep(step)) {
        state.SkipWithError("Open did not offer the step");
        return;
    }
    bool finished = false;
    for (auto _ : state) finished = session.convert();
    if (finished) {
        state.counters["step"] = session.lastPass()->step;
        state.counters["bars"] = session.lastExtent()->barsSampled;
        state.counters["bars_in_order_lists"] = session.app().lastConversion()->bars;
        state.counters["rows"] = static_cast<double>(session.rowsOfLastPass());
    }
    std::string outcome =
        finished ? "finished: " + session.lastMessage() : "error: " + session.lastError();
    std::ranges::replace(outcome, '\r', ' ');
    std::ranges::replace(outcome, '\n', ' ');
    state.SetLabel(outcome);
}
BENCHMARK(BM_LongPauseConvert)
    ->Arg(0)
    ->Arg(255)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace chirpomat::bench
