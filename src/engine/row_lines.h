#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "state/records.h"

namespace chirpomat {

// The player reads a run's length from one byte, so a longer run of one
// period goes out as several lines.
inline constexpr std::size_t kMaxRowsPerLine = 255;

// Calls lineAt(first, rows) for every row line of a pattern, in order: each
// line covers rows of one period, the longest stretch from `first` that a
// single line can hold.
template <typename LineAt>
void forEachRowLine(std::span<const std::int32_t> periods, LineAt&& lineAt) {
    for (std::size_t first = 0; first < periods.size();) {
        std::size_t rows = 1;
        while (first + rows < periods.size() && rows < kMaxRowsPerLine &&
               periods[first + rows] == periods[first]) {
            ++rows;
        }
        lineAt(first, rows);
        first += rows;
    }
}

// Throws LimitError naming the voice (slot + 1) and the bar when a number the
// pattern's row lines would carry does not fit its bytes: an assembler would
// cut it short without a word and the player would fall out of step.
void refuseValuesBeyondTheirBytes(const Pattern& pattern, int slot);

// Throws the same refusal for a note too large even to be stored, sounding in
// voice slot + 1 in bar `bar` of the order lists.
[[noreturn]] void refuseNoteBeyondAByte(std::int64_t note, int slot, std::int32_t bar);

}  // namespace chirpomat
