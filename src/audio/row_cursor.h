#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "song/converted_song.h"

namespace chirpomat {

// Walks a stretch of bars of a converted song row by row and tells each
// voice's period in the current row. A bar lasts as long as its longest
// pattern; a voice whose pattern is shorter, or whose order list has ended,
// is silent for the rest of it.
class RowCursor {
public:
    // Walks bars firstBar up to but not including endBar, which lie within
    // the song. `song` must outlive the cursor. Throws Error when an order
    // list names a pattern the song does not have.
    RowCursor(const ConvertedSong& song, std::int64_t firstBar, std::int64_t endBar);

    // Rows from the first bar to the end bar.
    std::int64_t totalRows() const { return totalRows_; }
    // The bar after the last one walked.
    std::int64_t endBar() const { return endBar_; }
    // Whether every row has been passed.
    bool atEnd() const { return bar_ >= endBar_; }
    // The bar of the current row, counted from 0 in the song.
    std::int64_t bar() const { return bar_; }
    // Each voice's period in the current row; 0: silent.
    const std::array<std::int32_t, kVoiceCount>& periods() const { return periods_; }
    // Moves on to the next row.
    void next();

private:
    // Where one voice is within its pattern of the current bar.
    struct VoicePlace {
        const std::vector<RowRun>* runs = nullptr;  // the pattern's runs; none: silent
        std::size_t run = 0;                        // the run being heard
        std::int64_t rowsLeft = 0;                  // its rows still to come, this one included
    };

    // Rows bar `bar` lasts.
    std::int64_t barRows(std::int64_t bar) const;
    // Enters bar_ at its first row, or the first later bar that has rows.
    void enterBar();
    // Skips runs without rows from `place.run` on and takes the period of the
    // run it stops at, or silence after the last.
    void settle(VoicePlace& place, std::int32_t& period) const;

    const ConvertedSong& song_;
    std::int64_t endBar_;
    std::int64_t totalRows_ = 0;
    std::int64_t bar_;
    std::int64_t rowsLeftInBar_ = 0;
    std::array<VoicePlace, kVoiceCount> places_{};
    std::array<std::int32_t, kVoiceCount> periods_{};
};

}  // namespace chirpomat
