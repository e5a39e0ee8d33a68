#pragma once

#include <cstdint>

#include "state/records.h"

namespace chirpomat {

// Throws LimitError naming the voice (slot + 1) and the bar when a number the
// pattern's row lines carry does not fit its bytes: an assembler would
// cut it short without a word and the player would fall out of step.
void refuseValuesBeyondTheirBytes(const Pattern& pattern, int slot);

// Throws the same refusal for a note too large even to be stored, sounding in
// voice slot + 1 in bar `bar` of the order lists.
[[noreturn]] void refuseNoteBeyondAByte(std::int64_t note, int slot, std::int32_t bar);

}  // namespace chirpomat
