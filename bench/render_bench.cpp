// Rendering a converted song to samples: how many times faster than real time
// on one core, and whether the memory it takes grows with the song; and what
// normalizing costs, which renders the song once more to find its peak.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <vector>

#include "audio/render_peak.h"
#include "audio/song_renderer.h"
#include "bench_support.h"
#include "engine/song_handover.h"

namespace chirpomat::bench {
namespace {

// `song` with every order list played `times` times over.
ConvertedSong repeated(const ConvertedSong& song, int times) {
    ConvertedSong longer = song;
    for (std::size_t v = 0; v < longer.orders.size(); ++v) {
        for (int i = 1; i < times; ++i) {
            longer.orders[v].insert(longer.orders[v].end(), song.orders[v].begin(),
                                    song.orders[v].end());
        }
    }
    return longer;
}

std::int64_t heapInUse() { return static_cast<std::int64_t>(::mallinfo2().uordblks); }

// Renders the whole of `song` into a buffer of the size a player would use,
// `normalized` as `render --normalize` does: after a pass that finds the peak.
// Returns the most heap the renderers held above what was in use before them.
std::int64_t renderWhole(const ConvertedSong& song, bool normalized, std::int64_t& samples) {
    const std::int64_t before = heapInUse();
    std::int64_t most = 0;
    RenderSettings settings;
    if (normalized) {
        SongRenderer measuring(song, settings);
        const double peak = renderPeak(measuring, [&](std::int64_t, std::int64_t) {
            most = std::max(most, heapInUse() - before);
        });
        settings.gain = gainToPeak(peak);
    }
    SongRenderer renderer(song, settings);
    std::array<std::int16_t, 4096> block{};
    for (std::size_t count; (count = renderer.render(block)) > 0;) {
        benchmark::DoNotOptimize(block.data());
        most = std::max(most, heapInUse() - before);
    }
    samples = renderer.samplesDone();
    return most;
}

void renderSong(benchmark::State& state, const std::filesystem::path& path, bool normalized) {
    Session session(path);
    session.app().controls().budgetText = std::to_string(kNoMemLimit);
    if (!session.open() || !session.convert()) {
        state.SkipWithError(("Conversion failed: " + session.lastError()).c_str());
        return;
    }
    const ConvertedSong song =
        repeated(*session.app().convertedSong(), static_cast<int>(state.range(0)));
    std::int64_t samples = 0;
    std::int64_t heap = 0;
    for (auto _ : state) heap = std::max(heap, renderWhole(song, normalized, samples));
    const double seconds = static_cast<double>(samples) / kDefaultSampleRate;
    state.counters["audio_s"] = seconds;
    // Seconds of sound per second of CPU: Google Benchmark divides a rate by
    // the CPU time unless told to use the real time.
    state.counters["x_realtime"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["renderer_heap_bytes"] = static_cast<double>(heap);
    state.counters["peak_rss_MiB"] = peakRssMiB();
}

}  // namespace

void registerRenderBenchmarks(const std::filesystem::path& songDir) {
    // A three-minute song of the corpus, busy with distinct bars.
    const std::filesystem::path song = songDir / "d_e2m1.mid";
    benchmark::RegisterBenchmark(
        ("BM_RenderSong/" + song.stem().string()).c_str(),
        [song](benchmark::State& state) { renderSong(state, song, false); })
        ->ArgName("repeats")
        ->Arg(1)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond);
    // Its x_realtime counts the sound written once, so beside the plain
    // render's it shows what the second pass costs.
    benchmark::RegisterBenchmark(("BM_RenderSongNormalized/" + song.stem().string()).c_str(),
                                 [song](benchmark::State& state) { renderSong(state, song, true); })
        ->ArgName("repeats")
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace chirpomat::bench
