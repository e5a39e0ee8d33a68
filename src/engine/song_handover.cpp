#include "engine/song_handover.h"

#include "engine/row_lines.h"

namespace chirpomat {
namespace {

// The lines writePattern gives the pattern: a run carries the pitch byte of its
// first row and the note of its last.
SongPattern songPatternOf(const Pattern& pattern) {
    SongPattern song{pattern.id, pattern.bar, {}};
    forEachRowLine(pattern.periods, [&](std::size_t first, std::size_t rows) {
        song.runs.push_back(RowRun{pattern.periods[first], pattern.pitchbytes[first],
                                   static_cast<std::int32_t>(rows),
                                   pattern.notes[first + rows - 1]});
    });
    return song;
}

}  // namespace

ConvertedSong convertedSongOf(const PatternStore& store) {
    ConvertedSong song;
    song.patterns.reserve(store.patterns.size());
    for (const Pattern& pattern : store.patterns) song.patterns.push_back(songPatternOf(pattern));
    song.orders = store.order;
    return song;
}

}  // namespace chirpomat
