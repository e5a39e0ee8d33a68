#include "audio/render_peak.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace chirpomat {

namespace {

// Samples rendered at a time: a block, so the memory does not grow with the song.
constexpr std::size_t kBlockSamples = 16384;

}  // namespace

int renderPeak(SongRenderer& renderer, const RenderProgress& progress) {
    std::vector<std::int16_t> block(kBlockSamples);
    int peak = 0;
    const auto tell = [&] {
        if (progress) progress(renderer.samplesDone(), renderer.totalSamples());
    };
    tell();
    for (std::size_t count; (count = renderer.render(block)) > 0;) {
        for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(int{block[i]}));
        tell();
    }
    return peak;
}

double gainToPeak(int peak, double dbfs) {
    if (peak <= 0) return 1.0;
    return kFullScale * std::pow(10.0, dbfs / 20.0) / peak;
}

}  // namespace chirpomat
