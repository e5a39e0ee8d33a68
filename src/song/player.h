#pragma once

#include <cstdint>

namespace chirpomat {

// What the one-bit player fixes and every layer assumes: the sampler, the
// speed figures, the report, the picture and the renderer.

// A tone period p sounds kPlayerClock / p Hz.
inline constexpr std::int64_t kPlayerClock = 12800000;

// A rate of rows a second as an exact fraction, so that the figures built on
// it can be done in integers and no rounding of a binary fraction decides a
// tie.
struct RowRate {
    std::int64_t numerator;
    std::int64_t denominator;

    constexpr double perSecond() const {
        return static_cast<double>(numerator) / static_cast<double>(denominator);
    }
};

// The rows a second the player plays: 11.78.
inline constexpr RowRate kPlayerRowRate{1178, 100};
// The report's playing time takes the player's rate as 11.8, as it always has.
inline constexpr RowRate kReportRowRate{118, 10};

// The player numbers notes two octaves below MIDI: its note 45 is A at
// 440 Hz, MIDI's 69.
inline constexpr std::int32_t kMidiNoteOffset = 24;

}  // namespace chirpomat
