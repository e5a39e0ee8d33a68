/*
 * Compares the speed a step plays at with the speed the MIDI file asks for, and words the result
 * for display. The ratio of the two is kept as an integer numerator and denominator, so steps are
 * compared without division and a percentage is rounded only once. Figures for a whole song start
 * from a SongTiming, whose weighted ticks give an average tempo that goes through the same ratio.
 */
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
    // The denominator is the same for every step of a song, so these differences rank the steps
    // just as the ratios' distances from 1 would.
    const std::int64_t d = ratioNumerator(tempoMicros, step) - ratioDenominator(division);
    return d < 0 ? -d : d;
}

}  // namespace

std::int64_t speedPercent(std::uint32_t tempoMicros, std::int32_t division, std::int32_t step) {
    if (division <= 0) return 0;
    // Dividing the denominator by 100 turns the ratio into percent; its factor of 1000000 makes
    // that division exact.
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

SongTiming songTiming(const SongState& song) {
    return SongTiming{.division = song.division,
                      .ticks = song.ticksRead,
                      .tempoTicks = song.tempoTicksRead,
                      .lastTempoMicros = song.tempoMicros};
}

std::uint32_t averageTempoMicros(const SongTiming& timing) {
    if (timing.ticks <= 0) return timing.lastTempoMicros;
    // For example, 96 ticks at 500000 and 96 at 250000 weigh 72000000; over 192 ticks that is
    // 375000.
    return static_cast<std::uint32_t>(roundHalfEven(timing.tempoTicks, timing.ticks));
}

std::int64_t songSpeedPercent(const SongTiming& timing, std::int32_t step) {
    return speedPercent(averageTempoMicros(timing), timing.division, step);
}

std::int64_t fileSeconds(const SongTiming& timing) {
    if (timing.division <= 0) return 0;
    // Weighted ticks over the division are microseconds: 72000000 at division 96 is 750000, which
    // rounds to 1 second.
    return roundHalfEven(timing.tempoTicks, std::int64_t{timing.division} * 1000000);
}

std::int64_t secondsAtStep(const SongTiming& timing, std::int32_t step) {
    // Guards the division below, where the step is a factor of the divisor.
    if (step <= 0) return 0;
    // ticks / step rows, kPlayerRowRate rows a second.
    return roundHalfEven(timing.ticks * kPlayerRowRate.denominator,
                         std::int64_t{step} * kPlayerRowRate.numerator);
}

std::string minutesText(std::int64_t seconds) {
    // Seconds take two digits and minutes run on past an hour: 3725 gives 62:05.
    const std::int64_t s = seconds % 60;
    return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::string songSpeedText(const SongTiming& timing, std::int32_t step) {
    return trFormat("{}%, {} из {}",
                    {std::to_string(songSpeedPercent(timing, step)),
                     minutesText(secondsAtStep(timing, step)), minutesText(fileSeconds(timing))});
}

}  // namespace chirpomat
