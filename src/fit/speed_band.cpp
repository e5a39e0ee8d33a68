#include "fit/speed_band.h"

#include <algorithm>

namespace chirpomat {
namespace {

// A ratio of two speeds, at least 1: how many times faster or slower one
// plays than the other. A tempo is heard by its ratio, so a song at 8% of
// its speed lies further from it than one at 744%.
struct Ratio {
    std::int64_t numerator = 1;
    std::int64_t denominator = 1;

    friend bool operator<(const Ratio& a, const Ratio& b) {
        return a.numerator * b.denominator < b.numerator * a.denominator;
    }
};

// How many times `faster` plays faster than `slower`, both in percent; a
// speed of nothing lies furthest from every other.
Ratio timesFaster(std::int64_t faster, std::int64_t slower) {
    if (slower <= 0) return Ratio{.numerator = std::max<std::int64_t>(faster, 1) * 1000000};
    return Ratio{.numerator = faster, .denominator = slower};
}

// How far `speed` lies outside `band`; 1 within it.
Ratio distanceFromBand(std::int64_t speed, const SpeedBand& band) {
    if (speed < band.slowest) return timesFaster(band.slowest, speed);
    if (speed > band.fastest) return timesFaster(speed, band.fastest);
    return Ratio{};
}

// How far `speed` lies from the song's own.
Ratio distanceFromOwn(std::int64_t speed) {
    return speed < 100 ? timesFaster(100, speed) : timesFaster(speed, 100);
}

}  // namespace

bool isValidSpeedBand(const SpeedBand& band) {
    return band.slowest >= kSlowestBandSpeed && band.fastest <= kFastestBandSpeed &&
           band.slowest <= band.fastest;
}

std::vector<std::int32_t> stepsWithinBand(std::span<const std::int32_t> steps,
                                          std::span<const std::int64_t> speeds,
                                          const std::optional<SpeedBand>& band) {
    if (!band) return {steps.begin(), steps.end()};
    std::vector<std::int32_t> within;
    std::optional<std::size_t> nearest;
    const auto nearer = [&](std::size_t a, std::size_t b) {
        const Ratio fromBandA = distanceFromBand(speeds[a], *band);
        const Ratio fromBandB = distanceFromBand(speeds[b], *band);
        if (fromBandA < fromBandB || fromBandB < fromBandA) return fromBandA < fromBandB;
        return distanceFromOwn(speeds[a]) < distanceFromOwn(speeds[b]);
    };
    for (std::size_t i = 0; i < steps.size() && i < speeds.size(); ++i) {
        if (speeds[i] >= band->slowest && speeds[i] <= band->fastest) within.push_back(steps[i]);
        if (!nearest || nearer(i, *nearest)) nearest = i;
    }
    if (within.empty() && nearest) within.push_back(steps[*nearest]);
    return within;
}

}  // namespace chirpomat
