#pragma once

#include <cstdint>
#include <cstdlib>
#include <tuple>

#include "fit/fit_search.h"

namespace chirpomat {

// How far `speed` (percent) lies from the song's own.
inline std::int64_t speedDistance(std::int64_t speed) { return std::abs(speed - 100); }

// The part of the ranking a candidate's outcome decides, best smallest.
inline auto outcomeKey(const FitOutcome& o) {
    // Among candidates that fit, every one holds the whole song.
    return std::make_tuple(!o.fits, o.fits ? 0 : -std::int64_t{o.bars}, o.weightedLoss,
                           speedDistance(o.speed), o.bytes);
}

}  // namespace chirpomat
