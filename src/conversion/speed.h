#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace chirpomat {

// The speed display counts the player's row rate (kPlayerRowRate), the
// playing time the report's (kReportRowRate); both in integers.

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
