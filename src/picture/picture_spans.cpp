/*
 * Converts a picture's song data into spans of rows and a table of repeated bars. Bar and row
 * places become absolute rows, counted from the start of bar 0, with a span's end lying one past
 * its last row. Played notes are joined from the voices' pattern runs, while asked notes come
 * straight from their struck and released places.
 */
#include "picture/picture_spans.h"

#include <algorithm>
#include <array>
#include <map>

namespace chirpomat {
namespace {

std::int64_t rowOf(const NotePlace& place, std::int32_t rowsPerBar) {
    // Widening before the multiplication keeps long songs from overflowing 32 bits. Bar 2, row 3
    // at 16 rows per bar gives 35.
    return std::int64_t{place.keptBar} * rowsPerBar + place.row;
}

}  // namespace

std::vector<PitchSpan> voiceSpans(const PictureContent& content) {
    std::vector<PitchSpan> spans;
    const std::int64_t rowsPerBar = content.rowsPerBar;
    for (int voice = 0; voice < kVoiceCount; ++voice) {
        const auto& order = content.song.orders[static_cast<std::size_t>(voice)];
        PitchSpan open{0, 0, 0, voice};
        // True while open holds a span not yet stored; a rest, a different note or the voice's end
        // stores it.
        bool sounding = false;
        for (std::size_t bar = 0; bar < order.size(); ++bar) {
            const auto id = static_cast<std::size_t>(order[bar]);
            // A negative id turns into a huge unsigned value, so this skips it as well. Rows are
            // computed from the bar's index, so later bars keep their places.
            if (id >= content.song.patterns.size()) continue;
            std::int64_t row = static_cast<std::int64_t>(bar) * rowsPerBar;
            for (const RowRun& run : content.song.patterns[id].runs) {
                const std::int64_t end = row + run.rows;
                if (run.period == 0) {
                    if (sounding) spans.push_back(open);
                    sounding = false;
                } else if (sounding && open.pitch == run.note && open.end == row) {
                    open.end = end;
                } else {
                    if (sounding) spans.push_back(open);
                    open = PitchSpan{row, end, run.note, voice};
                    sounding = true;
                }
                row = end;
            }
        }
        if (sounding) spans.push_back(open);
    }
    return spans;
}

std::vector<PitchSpan> askedSpans(const PictureContent& content) {
    std::vector<PitchSpan> spans;
    spans.reserve(content.asked.size());
    const std::int64_t songEnd = std::int64_t{std::max(content.bars, 0)} * content.rowsPerBar;
    for (const AskedNote& note : content.asked) {
        const std::int64_t first = rowOf(note.struck, content.rowsPerBar);
        const std::int64_t end =
            note.held ? songEnd : std::max(rowOf(note.released, content.rowsPerBar), first + 1);
        spans.push_back(PitchSpan{first, end, note.pitch, 0});
    }
    return spans;
}

std::vector<std::int32_t> repeatedBars(const PictureContent& content) {
    // A bar repeats when every voice plays the pattern it played in an earlier bar.
    const auto bars = static_cast<std::size_t>(std::max(content.bars, 0));
    std::vector<std::int32_t> repeatOf(bars, -1);
    std::map<std::array<std::int32_t, kVoiceCount>, std::int32_t> firstWith;
    for (std::size_t bar = 0; bar < bars && bar < content.song.barCount(); ++bar) {
        std::array<std::int32_t, kVoiceCount> ids{};
        for (std::size_t v = 0; v < ids.size(); ++v) {
            const auto& order = content.song.orders[v];
            // A voice whose order has run out gets -1, so such bars match only where the same
            // voices have ended.
            ids[v] = bar < order.size() ? order[bar] : -1;
        }
        const auto [found, fresh] = firstWith.emplace(ids, static_cast<std::int32_t>(bar));
        // The map keeps the first bar for each set of ids, so bars A, B, A, A give -1, -1, 0, 0.
        // Bars past the converted ones stay at -1.
        if (!fresh) repeatOf[bar] = found->second;
    }
    return repeatOf;
}

}  // namespace chirpomat
