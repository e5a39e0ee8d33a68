#pragma once

#include <array>
#include <cstdint>

#include "state/records.h"

namespace chirpomat {

// The tempo a song plays at until its first Set Tempo: MIDI's default of
// 120 quarter notes a minute, in microseconds a quarter note.
inline constexpr std::uint32_t kDefaultTempoMicros = 500000;

// What the header loader and the track reader take from the song. Nothing
// else writes it, except the commands that put it back to its start values.
struct SongState {
    std::int32_t division = 0;                      // MIDI ticks per quarter note
    double tempo = kDefaultTempoMicros / 250000.0;  // four quarter notes, in seconds
    // The same tempo as the file gives it, microseconds a quarter note, so
    // speed figures can be exact.
    std::uint32_t tempoMicros = kDefaultTempoMicros;
    std::array<std::uint8_t, kChannelCount> programs{};  // each channel's instrument
    std::array<double, kChannelCount> bend{};            // pitch wheel, -1 to almost 1
    std::array<double, kChannelCount> bendrange{};       // semitones the full wheel bends
    std::int64_t ticksRead = 0;  // MIDI ticks the track's delta times have counted so far
    // Those ticks, each weighed by the microseconds a quarter note its tempo
    // gave it: the playing time so far, in microseconds times the division,
    // so that a song whose tempo changes is timed as it plays.
    std::int64_t tempoTicksRead = 0;

    // Both forms of the tempo from microseconds a quarter note.
    void setTempo(std::uint32_t micros) {
        tempoMicros = micros;
        tempo = micros / 250000.0;
    }

    // A new read of the song times it from its start.
    void restartTiming() {
        ticksRead = 0;
        tempoTicksRead = 0;
    }

    // `ticks` ticks pass at the current tempo. A song too long to count (no
    // real one is) stops counting rather than wrap.
    void elapse(std::int64_t ticks) {
        if (ticks <= 0 || ticksRead > kLongestCountedTicks) return;
        ticksRead += ticks;
        tempoTicksRead += ticks * tempoMicros;
    }

    // Beyond this, elapse() no longer counts: the sums stay far from overflow
    // however large the next delta time (28 bits) and tempo (24 bits) are.
    static constexpr std::int64_t kLongestCountedTicks = std::int64_t{1} << 32;
};

}  // namespace chirpomat
