#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "song/converted_song.h"

namespace chirpomat {

// The player's row rate, which the speed figures assume.
inline constexpr double kDefaultRowsPerSecond = 11.78;
inline constexpr int kDefaultSampleRate = 44100;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;

// What part of a song to render, and how fast.
struct RenderSettings {
    int sampleRate = kDefaultSampleRate;           // samples a second, 8000 to 192000
    double rowsPerSecond = kDefaultRowsPerSecond;  // the player's row rate
    std::int64_t firstBar = 0;                     // the first bar heard, counted from 0
    std::optional<std::int64_t> bars;              // how many bars; none: to the end
};

// Turns a converted song into mono 16-bit samples, a block at a time, so the
// memory it takes does not grow with the song. Each row with a period p > 0
// sounds a band-limited square wave of 12800000 / p Hz; a voice's phase runs
// on across rows, and each voice has at most 1/16 of full scale.
class SongRenderer {
public:
    // `song` must outlive the renderer. Throws Error for settings out of range.
    SongRenderer(const ConvertedSong& song, const RenderSettings& settings);

    // Fills `out` with the next samples; returns how many, fewer than
    // out.size() only once the end is reached.
    std::size_t render(std::span<std::int16_t> out);

    // Samples the whole render gives.
    std::int64_t totalSamples() const;
    // Samples given so far.
    std::int64_t samplesDone() const;
    // The bar being heard, counted from 0 in the song.
    std::int64_t currentBar() const;
};

}  // namespace chirpomat
