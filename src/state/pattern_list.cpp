#include "state/pattern_list.h"

#include <algorithm>
#include <array>

namespace chirpomat {
namespace {

std::vector<PatternRun> runsOf(std::span<const RowSample> bar) {
    std::vector<PatternRun> runs;
    PatternList::splitIntoRuns(bar, runs);
    return runs;
}

}  // namespace

void PatternList::splitIntoRuns(std::span<const RowSample> bar, std::vector<PatternRun>& runs) {
    runs.clear();
    for (std::size_t first = 0; first < bar.size();) {
        const std::int32_t period = bar[first].period;
        std::size_t rows = 1;
        while (first + rows < bar.size() && rows < std::size_t{kMaxRowsPerLine} &&
               bar[first + rows].period == period) {
            ++rows;
        }
        runs.push_back(PatternRun{period, bar[first].pitchbyte, static_cast<std::int32_t>(rows),
                                  bar[first + rows - 1].note});
        first += rows;
    }
}

bool PatternList::samePeriods(const Pattern& a, std::span<const PatternRun> b) {
    return std::equal(a.runs.begin(), a.runs.end(), b.begin(), b.end(),
                      [](const PatternRun& x, const PatternRun& y) {
                          return x.period == y.period && x.rows == y.rows;
                      });
}

std::uint64_t PatternList::hashRuns(std::span<const PatternRun> runs) {
    // Four lanes, each FNV-1a over every fourth line, let the multiplications
    // of neighbouring lines overlap: a bar whose every row changes period has
    // as many lines as rows, and one chain through them made the hash as slow
    // as comparing the bar. Buckets are always checked line by line, so the
    // hash only has to spread bars, not tell them apart.
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::array<std::uint64_t, 4> lanes{0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL,
                                       0x9e3779b97f4a7c15ULL, 0xbf58476d1ce4e5b9ULL};
    const auto lineValue = [](const PatternRun& run) {
        return std::uint64_t{static_cast<std::uint32_t>(run.period)} |
               std::uint64_t{static_cast<std::uint32_t>(run.rows)} << 32;
    };
    std::size_t i = 0;
    for (; i + 4 <= runs.size(); i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            lanes[k] = (lanes[k] ^ lineValue(runs[i + k])) * kPrime;
        }
    }
    for (; i < runs.size(); ++i) lanes[i % 4] = (lanes[i % 4] ^ lineValue(runs[i])) * kPrime;
    std::uint64_t h = runs.size();
    for (const std::uint64_t lane : lanes) {
        h = (h ^ lane) * 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
    }
    return h;
}

int PatternList::findEqual(std::span<const PatternRun> runs, std::uint64_t hash) const {
    if (slots_.empty()) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot] != kEmptySlot; slot = (slot + 1) & mask) {
        const auto index = static_cast<std::size_t>(slots_[slot]);
        if (hashes_[index] == hash && samePeriods(patterns_[index], runs)) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

void PatternList::file(std::int32_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hashes_[static_cast<std::size_t>(index)] & mask;
    while (slots_[slot] != kEmptySlot) slot = (slot + 1) & mask;
    slots_[slot] = index;
}

int PatternList::findEqual(std::span<const RowSample> bar) const {
    return findEqual(std::span<const PatternRun>(runsOf(bar)));
}

int PatternList::findEqualLinear(std::span<const PatternRun> runs) const {
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (samePeriods(patterns_[i], runs)) return static_cast<int>(i);
    }
    return -1;
}

int PatternList::findEqualLinear(std::span<const RowSample> bar) const {
    return findEqualLinear(std::span<const PatternRun>(runsOf(bar)));
}

int PatternList::append(std::span<const PatternRun> runs, std::int32_t barPosition,
                        std::uint64_t hash) {
    const auto index = static_cast<std::int32_t>(patterns_.size());
    // Exactly as many lines as the bar has: the list holds every distinct
    // bar of the song at once.
    patterns_.push_back(
        Pattern{std::vector<PatternRun>(runs.begin(), runs.end()), index, barPosition});
    hashes_.push_back(hash);
    if (2 * patterns_.size() > slots_.size()) {
        // Refiled in index order, so bars of one hash keep creation order.
        slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), kEmptySlot);
        for (std::int32_t i = 0; i <= index; ++i) file(i);
    } else {
        file(index);
    }
    return index;
}

int PatternList::append(std::span<const RowSample> bar, std::int32_t barPosition) {
    const std::vector<PatternRun> runs = runsOf(bar);
    return append(runs, barPosition, hashRuns(runs));
}

void PatternList::clear() {
    patterns_.clear();
    hashes_.clear();
    slots_.clear();
}

}  // namespace chirpomat
