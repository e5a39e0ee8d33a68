/*
 * Tallies the voice lines a pass strikes, voices and loses, and turns the tallies into totals of
 * notes and lines. The per-bar vectors grow as bars arrive, while the list of losses and the
 * per-reason counters have to change together, as lose and cutAt do. After a cut the struck
 * tallies stay whole and still answer for the bars beyond it, but the losses recorded there are
 * dropped, and two sums the caller passes in stand for them.
 */
#include "state/loss_record.h"

#include <algorithm>
#include <numeric>

namespace chirpomat {

void LossRecord::clear() {
    lost_.clear();
    counts_.fill(0);
    linesAfterCut_ = 0;
    notesNumbered_ = 0;
    notesPerKeptBar_.clear();
    linesPerKeptBar_.clear();
    voicedPerKeptBar_.clear();
}

namespace {

void countInBar(std::vector<std::int64_t>& perBar, const NotePlace& place, std::int64_t n = 1) {
    // A negative bar has no element to count in, and cast to size_t it would be a huge index.
    if (place.keptBar < 0) return;
    const auto bar = static_cast<std::size_t>(place.keptBar);
    // Bar 5 arriving at a vector of two elements makes it six long, with bars 2 to 4 at zero.
    if (bar >= perBar.size()) perBar.resize(bar + 1, 0);
    perBar[bar] += n;
}

std::int64_t sumFrom(const std::vector<std::int64_t>& perBar, std::int32_t keptBar) {
    const auto first = static_cast<std::size_t>(std::max(keptBar, 0));
    if (first >= perBar.size()) return 0;
    return std::accumulate(perBar.begin() + static_cast<std::ptrdiff_t>(first), perBar.end(),
                           std::int64_t{0});
}

}  // namespace

void LossRecord::noteStruck(const NotePlace& place, std::int64_t lines) {
    countInBar(notesPerKeptBar_, place);
    countInBar(linesPerKeptBar_, place, lines);
}

void LossRecord::lineVoiced(const NotePlace& place) { countInBar(voicedPerKeptBar_, place); }

void LossRecord::lose(const LostNote& lost) {
    lost_.push_back(lost);
    ++counts_[static_cast<int>(lost.reason)];
}

void LossRecord::cutAt(std::int32_t keptBars, std::int64_t notesAfterCut,
                       std::int64_t linesAfterCut) {
    const auto past = [keptBars](const LostNote& l) { return l.place.keptBar >= keptBars; };
    // The counters come down first, because the erase below discards the reasons they are filed
    // under.
    for (const LostNote& l : lost_) {
        if (past(l)) --counts_[static_cast<int>(l.reason)];
    }
    std::erase_if(lost_, past);
    if (keptBars >= 0 && static_cast<std::size_t>(keptBars) < voicedPerKeptBar_.size()) {
        voicedPerKeptBar_.resize(static_cast<std::size_t>(keptBars));
    }
    counts_[static_cast<int>(LossReason::afterCut)] += notesAfterCut;
    linesAfterCut_ += linesAfterCut;
}

std::int64_t LossRecord::notesFrom(std::int32_t keptBar) const {
    return sumFrom(notesPerKeptBar_, keptBar);
}

std::int64_t LossRecord::linesFrom(std::int32_t keptBar) const {
    return sumFrom(linesPerKeptBar_, keptBar);
}

std::int64_t LossRecord::voicedLines() const {
    return std::accumulate(voicedPerKeptBar_.begin(), voicedPerKeptBar_.end(), std::int64_t{0});
}

std::int64_t LossRecord::total() const {
    return std::accumulate(counts_.begin(), counts_.end(), std::int64_t{0});
}

std::int64_t LossRecord::linesLost() const {
    return static_cast<std::int64_t>(lost_.size()) + linesAfterCut_;
}

std::int64_t LossRecord::notesLost() const {
    std::vector<std::int64_t> numbered;
    std::int64_t unnumbered = 0;
    for (const LostNote& l : lost_) {
        if (l.struck < 0) {
            ++unnumbered;
        } else {
            numbered.push_back(l.struck);
        }
    }
    // A taken-over line is lost after lines struck later, so the numbers
    // are not in order.
    std::sort(numbered.begin(), numbered.end());
    // Lost lines numbered 7, 4, 4 sort to 4, 4, 7 and give 2 distinct notes; with one unnumbered
    // line and 3 notes after the cut the result is 6.
    const auto distinct = std::unique(numbered.begin(), numbered.end()) - numbered.begin();
    return distinct + unnumbered + count(LossReason::afterCut);
}

}  // namespace chirpomat
