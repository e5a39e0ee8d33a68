#include "conversion/speed.h"

#include "base/exact_math.h"
#include "base/translation.h"
#include "song/player.h"

namespace chirpomat {
namespace {

// ratio(s) = tempo / ((4 * division / s) / rate), tempo = micros / 250000, rate = n / d
//          = micros * s * n / (1000000 * d * division)
std::int64_t ratioNumerator(std::uint32_t tempoMicros, std::int32_t step) {
    return std::int64_t{tempoMicros} * step * kPlayerRowRate.numerator;
}
std::int64_t ratioDenominator(std::int32_t division) {
    return 1000000 * kPlayerRowRate.denominator * division;
}

std::int64_t distanceFromOne(std::uint32_t tempoMicros, std::int32_t division, std::int32_t step) {
    const std::int64_t d = ratioNumerator(tempoMicros, step) - ratioDenominator(division);
    return d < 0 ? -d : d;
}

}  // namespace

std::int64_t speedPercent(std::uint32_t tempoMicros, std::int32_t division, std::int32_t step) {
    if (division <= 0) return 0;
    return roundHalfEven(ratioNumerator(tempoMicros, step), ratioDenominator(division) / 100);
}

std::size_t closestStep(std::span<const std::int32_t> steps, std::uint32_t tempoMicros,
                        std::int32_t division) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (distanceFromOne(tempoMicros, division, steps[i]) <
            distanceFromOne(tempoMicros, division, steps[best])) {
            best = i;
        }
    }
    return best;
}

std::string speedCaption(std::int64_t percent) {
    return trFormat("Скорость:  {}% от оригинала", {std::to_string(percent)});
}

std::int64_t playingSeconds(std::int32_t rows) {
    return roundHalfEven(std::int64_t{rows} * kReportRowRate.denominator, kReportRowRate.numerator);
}

}  // namespace chirpomat
