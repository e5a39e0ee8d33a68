#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace chirpomat {

// The player's row rate is 11.78 rows a second for the speed display and
// 11.8 for the playing time; both figures are done in integers so that no
// rounding of a binary fraction decides a tie.

// Playing speed of `step` relative to the file's tempo, in percent, rounded
// half to even.
std::int64_t speedPercent(std::uint32_t tempoMicros, std::int32_t division, std::int32_t step);

// Index of the step whose speed is closest to the file's; the earlier step
// wins a tie.
std::size_t closestStep(std::span<const std::int32_t> steps, std::uint32_t tempoMicros,
                        std::int32_t division);

std::string speedCaption(std::int64_t percent);

// Seconds that `rows` rows play, rounded half to even.
std::int64_t playingSeconds(std::int32_t rows);

}  // namespace chirpomat
