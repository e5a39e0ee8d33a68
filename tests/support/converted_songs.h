#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/song_renderer.h"
#include "song/converted_song.h"
#include "state/pattern_list.h"

namespace chirpomat::test {

// The runs of one voice's pattern in one bar.
using BarRuns = std::vector<RowRun>;

// A song in which voice v plays voiceBars[v][b] in bar b, each as a pattern
// of its own; voices past the list's end are silent.
ConvertedSong songOfBars(const std::vector<std::vector<BarRuns>>& voiceBars);

// A one-bar song of voice 1 holding `period` for `rows` rows, as one run.
ConvertedSong heldNote(std::int32_t period, std::int32_t rows);

// A run of `rows` rows of `period`, with no pitch byte or note.
RowRun run(std::int32_t period, std::int32_t rows);

// The patterns of `song` as the pattern engine stored them, row by row: each
// row of a run carries the run's period, pitch byte and note.
PatternList patternListOf(const ConvertedSong& song);

// Every sample `renderer` has left, asked for `chunk` at a time.
std::vector<std::int16_t> renderAll(SongRenderer& renderer, std::size_t chunk = 1000);

// Every sample of `song` rendered with `settings`.
std::vector<std::int16_t> renderAll(const ConvertedSong& song, const RenderSettings& settings = {});

}  // namespace chirpomat::test
