#include "state/pattern_list.h"

#include <algorithm>

namespace chirpomat {

bool PatternList::samePattern(const Pattern& a, std::span<const RowSample> b) {
    return std::equal(a.periods.begin(), a.periods.end(), b.begin(), b.end(),
                      [](std::int32_t x, const RowSample& y) { return x == y.period; });
}

std::uint64_t PatternList::hashPeriods(std::span<const RowSample> bar) {
    // Four lanes, each FNV-1a over every fourth row, let the multiplications
    // of neighbouring rows overlap: one chain through a 1200-row bar made the
    // hash as slow as comparing the bar. Buckets are always checked row by
    // row, so the hash only has to spread bars, not tell them apart.
    constexpr std::uint64_t kPrime = 0x100000001b3ULL;
    std::uint64_t lanes[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9e3779b97f4a7c15ULL,
                              0xbf58476d1ce4e5b9ULL};
    std::size_t i = 0;
    for (; i + 4 <= bar.size(); i += 4) {
        for (std::size_t k = 0; k < 4; ++k) {
            lanes[k] = (lanes[k] ^ static_cast<std::uint32_t>(bar[i + k].period)) * kPrime;
        }
    }
    for (; i < bar.size(); ++i) {
        lanes[i % 4] = (lanes[i % 4] ^ static_cast<std::uint32_t>(bar[i].period)) * kPrime;
    }
    std::uint64_t h = bar.size();
    for (const std::uint64_t lane : lanes) {
        h = (h ^ lane) * 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
    }
    return h;
}

int PatternList::findEqual(std::span<const RowSample> bar, std::uint64_t hash) const {
    const auto it = byHash_.find(hash);
    if (it == byHash_.end()) return -1;
    for (const int index : it->second) {
        if (samePattern(patterns_[index], bar)) return index;
    }
    return -1;
}

int PatternList::findEqualLinear(std::span<const RowSample> bar) const {
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        if (samePattern(patterns_[i], bar)) return static_cast<int>(i);
    }
    return -1;
}

int PatternList::append(std::span<const RowSample> bar, std::int32_t barPosition,
                        std::uint64_t hash) {
    const int index = static_cast<int>(patterns_.size());
    Pattern& p = patterns_.emplace_back();
    p.periods.reserve(bar.size());
    p.notes.reserve(bar.size());
    p.pitchbytes.reserve(bar.size());
    for (const RowSample& r : bar) {
        p.periods.push_back(r.period);
        p.notes.push_back(r.note);
        p.pitchbytes.push_back(r.pitchbyte);
    }
    p.id = index;
    p.bar = barPosition;
    byHash_[hash].push_back(index);
    return index;
}

void PatternList::clear() {
    patterns_.clear();
    byHash_.clear();
}

}  // namespace chirpomat
