/*
 * Turns a fractional note into hertz and divides the player clock by that for the tone period.
 */
#include "engine/tone.h"

#include <cfenv>
#include <cmath>

#include "base/exact_math.h"
#include "song/player.h"

namespace chirpomat {

namespace {
constexpr long double kLn2 = 0.693147180559945309417232121458176568L;
constexpr long double kPeriodClock = kPlayerClock;
}  // namespace

double noteFrequency(double x) {
    return static_cast<double>(440.0L *
                               std::exp(kLn2 * (static_cast<long double>(x) - 45.0L) / 12.0L));
}

std::int32_t periodOf(double x) {
    const long double quotient = kPeriodClock / static_cast<long double>(noteFrequency(x));
    // A note so low that its frequency underflows to 0 gives an infinite quotient.
    if (!std::isfinite(quotient)) return 0;
    // The default rounding mode is to nearest, ties to even.
    const long double rounded = std::nearbyint(quotient);
    // Just under 2^63, about 9.22e18, past which the cast would be undefined.
    if (rounded >= 9.2e18L) return 0;
    return wrap32(static_cast<std::int64_t>(rounded));
}

}  // namespace chirpomat
