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

double renderPeak(SongRenderer& renderer, const RenderProgress& progress) {
    std::vector<std::int16_t> block(kBlockSamples);
    const auto tell = [&] {
        if (progress) progress(renderer.samplesDone(), renderer.totalSamples());
    };
    tell();
    while (renderer.render(block) > 0) tell();
    return renderer.peakBeforeGain();
}

double gainToPeak(double peak, double dbfs) {
    // Less than half an LSB rounds to silence, which stays as it is.
    if (peak < 0.5) return 1.0;
    return kFullScale * std::pow(10.0, dbfs / 20.0) / peak;
}

}  // namespace chirpomat
