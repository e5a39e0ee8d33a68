#pragma once

#include <cstdint>

#include "fit/ranking_order.h"

namespace chirpomat::test {

// An outcome with the figures the ranking reads, for tables of rankings.
inline FitOutcome outcome(bool fits, std::int32_t bars, std::int64_t loss, std::int64_t speed,
                          std::int64_t bytes) {
    FitOutcome o;
    o.fits = fits;
    o.bars = bars;
    o.weightedLoss = loss;
    o.speed = speed;
    o.bytes = bytes;
    return o;
}

}  // namespace chirpomat::test
