#pragma once

#include <cstdint>
#include <functional>

#include "audio/song_renderer.h"

namespace chirpomat {

// The largest magnitude a rendered sample reaches.
inline constexpr int kFullScale = 32767;
// Where a normalized render's peak lies, in dB relative to full scale.
inline constexpr double kNormalizedPeakDbfs = -1.0;

// Told after each block: samples done so far and in all.
using RenderProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Renders everything `renderer` has left, a block at a time, and returns the
// largest magnitude its samples reach before they are rounded to 16 bits
// (SongRenderer::peakBeforeGain()). `progress` may be empty.
double renderPeak(SongRenderer& renderer, const RenderProgress& progress);

// The gain that takes a render whose peak is `peak` to a peak of `dbfs`
// relative to full scale. Silence stays as it is: its gain is 1.
double gainToPeak(double peak, double dbfs = kNormalizedPeakDbfs);

}  // namespace chirpomat
