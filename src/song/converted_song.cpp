/*
 * Derives a pattern's rows and a song's bars from the stored lists on each call, giving 0 for
 * empty ones.
 */
#include "song/converted_song.h"

#include <algorithm>

namespace chirpomat {

std::int64_t SongPattern::rowCount() const {
    std::int64_t rows = 0;
    for (const RowRun& run : runs) rows += run.rows;
    return rows;
}

std::size_t ConvertedSong::barCount() const {
    std::size_t bars = 0;
    for (const auto& order : orders) bars = std::max(bars, order.size());
    return bars;
}

}  // namespace chirpomat
