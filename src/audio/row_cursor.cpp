/*
 * Steps through a song's bars one row at a time, keeping the period each voice has in the current
 * row. The constructor checks the order lists, adds up the rows and enters the first bar. From
 * then on next() counts down the bar's rows and each voice's run, and goes through enterBar() when
 * the bar is used up and settle() when a run is.
 */
#include "audio/row_cursor.h"

#include <algorithm>
#include <string>

#include "base/errors.h"
#include "base/translation.h"

namespace chirpomat {

namespace {

// Rows a pattern is heard for; a run without rows adds none.
std::int64_t heardRows(const SongPattern& pattern) {
    std::int64_t rows = 0;
    // Counts a negative run as 0, in step with settle(), which passes over the same runs.
    for (const RowRun& run : pattern.runs) rows += std::max(run.rows, 0);
    return rows;
}

}  // namespace

RowCursor::RowCursor(const ConvertedSong& song, std::int64_t firstBar, std::int64_t endBar)
    : song_(song), endBar_(endBar), bar_(firstBar) {
    // Checks whole order lists, even outside the bars walked, before barRows() and enterBar() use
    // their entries as indices unchecked.
    for (int v = 0; v < kVoiceCount; ++v) {
        const auto& order = song_.orders[v];
        for (std::size_t bar = 0; bar < order.size(); ++bar) {
            if (order[bar] < 0 || static_cast<std::size_t>(order[bar]) >= song_.patterns.size()) {
                throw Error(
                    trFormat("Voice {} plays pattern {} in bar {}, but the song has {} patterns",
                             {std::to_string(v + 1), std::to_string(order[bar]),
                              std::to_string(bar), std::to_string(song_.patterns.size())}));
            }
        }
    }
    for (std::int64_t bar = firstBar; bar < endBar_; ++bar) totalRows_ += barRows(bar);
    enterBar();
}

std::int64_t RowCursor::barRows(std::int64_t bar) const {
    std::int64_t rows = 0;
    for (const auto& order : song_.orders) {
        if (static_cast<std::size_t>(bar) < order.size()) {
            rows = std::max(rows, heardRows(song_.patterns[order[bar]]));
        }
    }
    return rows;
}

void RowCursor::enterBar() {
    for (; bar_ < endBar_; ++bar_) {
        rowsLeftInBar_ = barRows(bar_);
        if (rowsLeftInBar_ > 0) break;
    }
    // Also runs once no bar is left: every place is then empty and every period becomes 0.
    for (int v = 0; v < kVoiceCount; ++v) {
        const auto& order = song_.orders[v];
        VoicePlace& place = places_[v];
        place = VoicePlace{};
        if (bar_ < endBar_ && static_cast<std::size_t>(bar_) < order.size()) {
            place.runs = &song_.patterns[order[bar_]].runs;
        }
        settle(place, periods_[v]);
    }
}

void RowCursor::settle(VoicePlace& place, std::int32_t& period) const {
    if (place.runs != nullptr) {
        while (place.run < place.runs->size() && (*place.runs)[place.run].rows <= 0) ++place.run;
        if (place.run < place.runs->size()) {
            place.rowsLeft = (*place.runs)[place.run].rows;
            period = (*place.runs)[place.run].period;
            return;
        }
        // Makes next() pass this voice over until enterBar() sets its runs again.
        place.runs = nullptr;
    }
    period = 0;
}

void RowCursor::next() {
    if (atEnd()) return;
    if (--rowsLeftInBar_ == 0) {
        ++bar_;
        enterBar();
        return;
    }
    for (int v = 0; v < kVoiceCount; ++v) {
        VoicePlace& place = places_[v];
        // With runs of 2, 0 and 3 rows, the second call brings rowsLeft to 0 and settle() goes
        // straight to the run of 3.
        if (place.runs == nullptr || --place.rowsLeft > 0) continue;
        ++place.run;
        settle(place, periods_[v]);
    }
}

}  // namespace chirpomat
