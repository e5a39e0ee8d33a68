#pragma once

#include <cstdint>
#include <optional>

#include "audio/voice_selection.h"
#include "song/player.h"

namespace chirpomat {

// The player's row rate, which the speed figures assume.
inline constexpr double kDefaultRowsPerSecond = kPlayerRowRate.perSecond();
inline constexpr int kDefaultSampleRate = 44100;
inline constexpr int kMinSampleRate = 8000;
inline constexpr int kMaxSampleRate = 192000;
// The longest render: a day of sound, which already takes gigabytes.
inline constexpr double kLongestRenderSeconds = 24.0 * 60.0 * 60.0;
// The end of a render fades out over this long at most, so it does not stop
// with a click in the middle of a wave.
inline constexpr double kEndFadeSeconds = 0.010;

// What part of a song to render, and how fast.
struct RenderSettings {
    int sampleRate = kDefaultSampleRate;           // samples a second, 8000 to 192000
    double rowsPerSecond = kDefaultRowsPerSecond;  // the player's row rate
    std::int64_t firstBar = 0;                     // the first bar heard, counted from 0
    std::optional<std::int64_t> bars{};            // how many bars, 1 or more; none: to the end
    VoiceSelection voices{};                       // the voices heard
    // Each sample is multiplied by this before it is rounded, once, to 16
    // bits, so renders of single voices at one gain still add up to their
    // render together; finite, 0 or more. A sample it takes past full scale
    // is held there.
    double gain = 1.0;
};

}  // namespace chirpomat
