#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "state/records.h"

namespace chirpomat {

// One row line of a pattern, as music.asm holds it: a period held for a run
// of rows.
struct RowRun {
    std::int32_t period = 0;     // the player's tone period; 0: silence
    std::int32_t pitchbyte = 0;  // the player's pitch byte, carried but not sounded here
    std::int32_t rows = 0;       // how many rows the line lasts, 1 to 255
    std::int32_t note = 0;       // the note of its last row, in the sampler's numbering

    friend bool operator==(const RowRun&, const RowRun&) = default;
};

// One stored bar of one voice.
struct SongPattern {
    std::int32_t id = 0;       // its number in the label fpatN
    std::int32_t bar = 0;      // the bar that first used it, the label's comment
    std::vector<RowRun> runs;  // its row lines in order, without the terminator

    // Rows the pattern lasts: the runs added up.
    std::int64_t rowCount() const;
    friend bool operator==(const SongPattern&, const SongPattern&) = default;
};

// A converted song as the player sees it: the patterns and, for each of the
// sixteen voices, the patterns it plays bar after bar.
struct ConvertedSong {
    std::vector<SongPattern> patterns;                          // patterns[i].id == i
    std::array<std::vector<std::int32_t>, kVoiceCount> orders;  // each voice's pattern ids

    // Bars the song lasts: the longest order list.
    std::size_t barCount() const;
    friend bool operator==(const ConvertedSong&, const ConvertedSong&) = default;
};

}  // namespace chirpomat
