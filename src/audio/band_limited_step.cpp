#include "audio/band_limited_step.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace chirpomat {

namespace {

// Offsets between two samples that the table holds; the corrections for an
// offset between two of them are interpolated, with an error far below
// what 16 bits resolve.
constexpr int kOffsets = 512;
// Integration steps between two table offsets.
constexpr int kSubsteps = 8;
// The filter's cutoff as a fraction of the sample rate: a little below the
// Nyquist frequency, so the transition band ends close to it.
constexpr double kCutoff = 0.45;

// The filter's impulse response at `t` samples from its centre: a sinc
// narrowed by a Blackman window, which keeps the stop band below -70 dB.
double impulse(double t) {
    const double x = 2.0 * kCutoff * t;
    const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    const double w = std::numbers::pi * t / kStepHalfWidth;
    const double window = 0.42 + 0.5 * std::cos(w) + 0.08 * std::cos(2.0 * w);
    return sinc * window;
}

}  // namespace

const BandLimitedStep& BandLimitedStep::table() {
    static const BandLimitedStep instance;
    return instance;
}

BandLimitedStep::BandLimitedStep() {
    // The filtered step is the running integral of the impulse response,
    // scaled so that it ends at exactly 1 and the edges' heights add up.
    const int points = kStepCorrectionLength * kOffsets * kSubsteps;
    const double h = 1.0 / (kOffsets * kSubsteps);
    std::vector<double> integral(points + 1, 0.0);
    double magnitude = 0.0;
    double previous = impulse(-kStepHalfWidth);
    for (int i = 1; i <= points; ++i) {
        const double current = impulse(-kStepHalfWidth + i * h);
        integral[i] = integral[i - 1] + 0.5 * h * (previous + current);
        magnitude += 0.5 * h * (std::abs(previous) + std::abs(current));
        previous = current;
    }
    const double total = integral[points];
    // A sample is the wave weighted by the impulse response, so the worst a
    // wave bounded by a can give is a times the response's area counted
    // without signs.
    overshootBound_ = magnitude / total;

    // Row `o` holds the corrections for an edge o / kOffsets samples before
    // the first sample; sample j then lies o / kOffsets + j - kStepHalfWidth
    // samples after the edge. The sampled step counts from the edge on, so
    // the last row's sample kStepHalfWidth - 1, which lies on the edge
    // itself, is the limit from before it.
    values_.resize(static_cast<std::size_t>(kOffsets + 1) * kStepCorrectionLength);
    for (int o = 0; o <= kOffsets; ++o) {
        for (int j = 0; j < kStepCorrectionLength; ++j) {
            const double filtered =
                integral[static_cast<std::size_t>(o + j * kOffsets) * kSubsteps] / total;
            const double sampled = j >= kStepHalfWidth ? 1.0 : 0.0;
            values_[static_cast<std::size_t>(o) * kStepCorrectionLength + j] = filtered - sampled;
        }
    }
}

void BandLimitedStep::addCorrection(double height, double offset, std::span<double> into) const {
    assert(into.size() >= static_cast<std::size_t>(kStepCorrectionLength));
    const double position = offset * kOffsets;
    const int row = std::min(static_cast<int>(position), kOffsets - 1);
    const double fraction = position - row;
    const double* before = values_.data() + static_cast<std::size_t>(row) * kStepCorrectionLength;
    const double* after = before + kStepCorrectionLength;
    for (int j = 0; j < kStepCorrectionLength; ++j) {
        into[j] += height * (before[j] + fraction * (after[j] - before[j]));
    }
}

}  // namespace chirpomat
