#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "state/records.h"

namespace chirpomat {

// The distinct bars of a conversion pass in order of first occurrence, each
// kept as its row lines. Two bars are equal when their periods are, row by
// row: bars that differ only in their notes or pitch bytes share the older
// pattern. Lines split on periods alone, so equal periods give lines of equal
// periods and runs and the other way round, and the lines are what is
// compared. Lookup goes through a hash of the lines in an open-addressed
// table of pattern indices: slots are never emptied and bars of one hash
// take them in creation order along their probe, so the pattern found is the
// oldest equal one, exactly as a walk from the front of the list would find
// it. The table costs a few bytes a pattern; a map of buckets cost as much
// as the lines it led to.
class PatternList {
public:
    // Replaces `runs` with the row lines of `bar`.
    static void splitIntoRuns(std::span<const RowSample> bar, std::vector<PatternRun>& runs);
    // The hash a bar, given as its lines, is filed under.
    static std::uint64_t hashRuns(std::span<const PatternRun> runs);

    // Index of the oldest pattern whose periods equal those of the bar whose
    // lines are `runs`, or -1.
    int findEqual(std::span<const PatternRun> runs, std::uint64_t hash) const;
    int findEqual(std::span<const PatternRun> runs) const {
        return findEqual(runs, hashRuns(runs));
    }
    int findEqual(std::span<const RowSample> bar) const;
    // The same answer by walking the list; kept to measure the index against.
    int findEqualLinear(std::span<const PatternRun> runs) const;
    int findEqualLinear(std::span<const RowSample> bar) const;
    // Stores the bar whose lines are `runs` as a new pattern first used at
    // `barPosition`. The caller has made sure no equal pattern exists.
    int append(std::span<const PatternRun> runs, std::int32_t barPosition, std::uint64_t hash);
    int append(std::span<const RowSample> bar, std::int32_t barPosition);

    void clear();
    std::size_t size() const { return patterns_.size(); }
    bool empty() const { return patterns_.empty(); }
    const Pattern& operator[](std::size_t i) const { return patterns_[i]; }
    auto begin() const { return patterns_.begin(); }
    auto end() const { return patterns_.end(); }

private:
    static constexpr std::int32_t kEmptySlot = -1;

    static bool samePeriods(const Pattern& a, std::span<const PatternRun> b);
    // Files pattern `index` in the table, along its hash's probe.
    void file(std::int32_t index);

    std::vector<Pattern> patterns_;
    std::vector<std::uint64_t> hashes_;  // each pattern's hash, by index
    std::vector<std::int32_t> slots_;    // pattern indices; a power of two, at most half full
};

}  // namespace chirpomat
