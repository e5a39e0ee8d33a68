/*
 * Compares lengths before any sample, so indexing each stem by the song's positions stays in
 * range.
 */
#include "support/stem_sums.h"

#include <algorithm>
#include <cstdlib>

namespace chirpomat::test {

std::optional<std::size_t> firstStemMismatch(const std::vector<std::vector<std::int16_t>>& stems,
                                             std::span<const std::int16_t> song) {
    // Rounding down loses nothing, since the difference is whole: two stems allow 1.5, so 1.
    const auto bound = (static_cast<std::int64_t>(stems.size()) + 1) / 2;
    for (const auto& stem : stems) {
        if (stem.size() != song.size()) return std::min(stem.size(), song.size());
    }
    for (std::size_t i = 0; i < song.size(); ++i) {
        std::int64_t sum = 0;
        for (const auto& stem : stems) sum += stem[i];
        if (std::abs(sum - song[i]) > bound) return i;
    }
    return std::nullopt;
}

}  // namespace chirpomat::test
