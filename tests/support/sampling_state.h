#pragma once

#include <cstdint>

#include "state/conversion_state.h"

namespace chirpomat::test {

// Readies `state` for the pattern engine to sample a conversion pass at
// `step` ticks a row, as the commands would: every instrument with its
// default voice lines, every voice free, db and dw directives, no bar limit
// and no budget. The rows a bar are left to the caller.
void readyToSample(ConversionState& state, std::int32_t step);

}  // namespace chirpomat::test
