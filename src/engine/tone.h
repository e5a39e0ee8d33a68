#pragma once

#include <cstdint>

namespace chirpomat {

// Frequency in hertz of a fractional note number: note 45 is 440 Hz, twelve
// units an octave. Evaluated in extended precision.
double noteFrequency(double x);

// The player's tone period for a fractional note: kPlayerClock / f to the nearest
// integer (half to even), kept to 32 bits as the player's tables are.
std::int32_t periodOf(double x);

}  // namespace chirpomat
