#include "fit/speed_band.h"

#include <cstdlib>
#include <tuple>

namespace chirpomat {
namespace {

// How far `speed` lies outside `band`, in percent; 0 within it.
std::int64_t distanceFromBand(std::int64_t speed, const SpeedBand& band) {
    if (speed < band.slowest) return band.slowest - speed;
    if (speed > band.fastest) return speed - band.fastest;
    return 0;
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
    const auto key = [&](std::size_t i) {
        return std::make_tuple(distanceFromBand(speeds[i], *band), std::abs(speeds[i] - 100));
    };
    for (std::size_t i = 0; i < steps.size() && i < speeds.size(); ++i) {
        if (distanceFromBand(speeds[i], *band) == 0) within.push_back(steps[i]);
        if (!nearest || key(i) < key(*nearest)) nearest = i;
    }
    if (within.empty() && nearest) within.push_back(steps[*nearest]);
    return within;
}

}  // namespace chirpomat
