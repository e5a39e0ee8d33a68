#include "state/pattern_list.h"

#include <algorithm>

namespace chirpomat {

bool PatternList::samepat(std::span<const TRow> a, std::span<const TRow> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const TRow& x, const TRow& y) { return x.period == y.period; });
}

std::uint64_t PatternList::hashPeriods(std::span<const TRow> bar) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const TRow& r : bar) {
        h ^= static_cast<std::uint32_t>(r.period);
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    }
    return h;
}

int PatternList::findEqual(std::span<const TRow> bar) const {
    const auto it = byHash_.find(hashPeriods(bar));
    if (it == byHash_.end()) return -1;
    for (const int index : it->second) {
        if (samepat(patterns_[index].rows, bar)) return index;
    }
    return -1;
}

int PatternList::findEqualLinear(std::span<const TRow> bar) const {
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (samepat(patterns_[i].rows, bar)) return static_cast<int>(i);
    }
    return -1;
}

int PatternList::append(std::span<const TRow> bar, std::int32_t barPosition) {
    const int index = static_cast<int>(patterns_.size());
    patterns_.push_back(TPattern{{bar.begin(), bar.end()}, index, barPosition});
    byHash_[hashPeriods(bar)].push_back(index);
    return index;
}

void PatternList::clear() {
    patterns_.clear();
    byHash_.clear();
}

}  // namespace chirpomat
