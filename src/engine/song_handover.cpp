/*
 * Copies a pattern store into a ConvertedSong, patterns in their stored order and the order lists
 * unaltered; the store is only read.
 */
#include "engine/song_handover.h"

namespace chirpomat {
namespace {

// The lines writePattern gives the pattern.
SongPattern songPatternOf(const Pattern& pattern) {
    SongPattern song{pattern.id, pattern.bar, {}};
    song.runs.reserve(pattern.runs.size());
    for (const PatternRun& run : pattern.runs) {
        // Filled by position, so the values must stay in RowRun's order, rows before note.
        song.runs.push_back(RowRun{run.period, run.pitchbyte, run.rows, run.note});
    }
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
