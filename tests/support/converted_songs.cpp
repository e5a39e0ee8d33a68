/*
 * Builds small converted songs for tests and turns songs into forms that are easy to compare.
 * songOfBars lays out voices and bars as patterns plus play orders, and heldNote feeds it a single
 * run. patternListOf spreads runs back into rows, while the renderAll pair drains a renderer into
 * one sample vector.
 */
#include "support/converted_songs.h"

#include <algorithm>

namespace chirpomat::test {

ConvertedSong songOfBars(const std::vector<std::vector<BarRuns>>& voiceBars) {
    ConvertedSong song;
    const std::size_t voices = std::min<std::size_t>(voiceBars.size(), kVoiceCount);
    for (std::size_t v = 0; v < voices; ++v) {
        for (std::size_t b = 0; b < voiceBars[v].size(); ++b) {
            // The id equals the pattern's index in the song, counted voice by voice: two voices of
            // two bars each get 0 and 1, then 2 and 3.
            const auto id = static_cast<std::int32_t>(song.patterns.size());
            song.patterns.push_back(SongPattern{
                .id = id, .bar = static_cast<std::int32_t>(b), .runs = voiceBars[v][b]});
            song.orders[v].push_back(id);
        }
    }
    return song;
}

ConvertedSong heldNote(std::int32_t period, std::int32_t rows) {
    return songOfBars({{{run(period, rows)}}});
}

RowRun run(std::int32_t period, std::int32_t rows) {
    return RowRun{.period = period, .rows = rows};
}

std::vector<std::int16_t> renderAll(SongRenderer& renderer, std::size_t chunk) {
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> block(chunk);
    // The last block may come back short, so only its first `count` samples are kept.
    for (std::size_t count; (count = renderer.render(block)) > 0;) {
        samples.insert(samples.end(), block.begin(), block.begin() + count);
    }
    return samples;
}

std::vector<std::int16_t> renderAll(const ConvertedSong& song, const RenderSettings& settings) {
    SongRenderer renderer(song, settings);
    return renderAll(renderer);
}

PatternList patternListOf(const ConvertedSong& song) {
    PatternList patterns;
    for (const SongPattern& pattern : song.patterns) {
        std::vector<RowSample> rows;
        for (const RowRun& r : pattern.runs) {
            rows.insert(rows.end(), static_cast<std::size_t>(r.rows),
                        RowSample{r.period, r.note, r.pitchbyte});
        }
        patterns.append(rows, pattern.bar);
    }
    return patterns;
}

}  // namespace chirpomat::test
