#include "state/loss_record.h"

#include <algorithm>
#include <numeric>

namespace chirpomat {

void LossRecord::clear() {
    lost_.clear();
    counts_.fill(0);
    notesPerKeptBar_.clear();
    voicedPerKeptBar_.clear();
}

namespace {

void countInBar(std::vector<std::int64_t>& perBar, const NotePlace& place) {
    if (place.keptBar < 0) return;
    const auto bar = static_cast<std::size_t>(place.keptBar);
    if (bar >= perBar.size()) perBar.resize(bar + 1, 0);
    ++perBar[bar];
}

}  // namespace

void LossRecord::noteStruck(const NotePlace& place) { countInBar(notesPerKeptBar_, place); }

void LossRecord::lineVoiced(const NotePlace& place) { countInBar(voicedPerKeptBar_, place); }

void LossRecord::lose(const LostNote& lost) {
    lost_.push_back(lost);
    ++counts_[static_cast<int>(lost.reason)];
}

void LossRecord::cutAt(std::int32_t keptBars, std::int64_t notesAfterCut) {
    const auto past = [keptBars](const LostNote& l) { return l.place.keptBar >= keptBars; };
    for (const LostNote& l : lost_) {
        if (past(l)) --counts_[static_cast<int>(l.reason)];
    }
    std::erase_if(lost_, past);
    if (keptBars >= 0 && static_cast<std::size_t>(keptBars) < voicedPerKeptBar_.size()) {
        voicedPerKeptBar_.resize(static_cast<std::size_t>(keptBars));
    }
    counts_[static_cast<int>(LossReason::afterCut)] += notesAfterCut;
}

std::int64_t LossRecord::notesFrom(std::int32_t keptBar) const {
    const auto first = static_cast<std::size_t>(std::max(keptBar, 0));
    if (first >= notesPerKeptBar_.size()) return 0;
    return std::accumulate(notesPerKeptBar_.begin() + static_cast<std::ptrdiff_t>(first),
                           notesPerKeptBar_.end(), std::int64_t{0});
}

std::int64_t LossRecord::voicedLines() const {
    return std::accumulate(voicedPerKeptBar_.begin(), voicedPerKeptBar_.end(), std::int64_t{0});
}

std::int64_t LossRecord::total() const {
    return std::accumulate(counts_.begin(), counts_.end(), std::int64_t{0});
}

}  // namespace chirpomat
