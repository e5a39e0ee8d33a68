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

    // Both forms of the tempo from microseconds a quarter note.
    void setTempo(std::uint32_t micros) {
        tempoMicros = micros;
        tempo = micros / 250000.0;
    }
};

}  // namespace chirpomat
