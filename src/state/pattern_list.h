#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "state/records.h"

namespace chirpomat {

// The distinct bars of a conversion pass in order of first occurrence. Lookup
// goes through a hash of the periods, and each bucket keeps creation order, so
// the pattern found is the oldest equal one, exactly as a walk from the front
// of the list would find it.
class PatternList {
public:
    // The hash a bar is filed under.
    static std::uint64_t hashPeriods(std::span<const RowSample> bar);
    // Index of the oldest pattern whose periods equal those of `bar`, or -1.
    int findEqual(std::span<const RowSample> bar, std::uint64_t hash) const;
    int findEqual(std::span<const RowSample> bar) const { return findEqual(bar, hashPeriods(bar)); }
    // The same answer by walking the list; kept to measure the index against.
    int findEqualLinear(std::span<const RowSample> bar) const;
    // Stores a copy of `bar` as a new pattern first used at `barPosition`.
    // The caller has made sure no equal pattern exists.
    int append(std::span<const RowSample> bar, std::int32_t barPosition, std::uint64_t hash);
    int append(std::span<const RowSample> bar, std::int32_t barPosition) {
        return append(bar, barPosition, hashPeriods(bar));
    }

    void clear();
    std::size_t size() const { return patterns_.size(); }
    bool empty() const { return patterns_.empty(); }
    const Pattern& operator[](std::size_t i) const { return patterns_[i]; }
    auto begin() const { return patterns_.begin(); }
    auto end() const { return patterns_.end(); }

private:
    // Whether `a` has the periods of `b`: bars that differ only in their
    // notes or pitch bytes share the older pattern.
    static bool samePattern(const Pattern& a, std::span<const RowSample> b);

    std::vector<Pattern> patterns_;
    std::unordered_map<std::uint64_t, std::vector<int>> byHash_;
};

}  // namespace chirpomat
