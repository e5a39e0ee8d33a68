#pragma once

#include <span>
#include <vector>

namespace chirpomat {

// How many samples either side of an edge its band-limiting reaches. The
// renderer works this far ahead of the samples it gives out, so that the
// samples before an edge can still be corrected when the edge is met.
inline constexpr int kStepHalfWidth = 16;
// Samples one edge's correction touches.
inline constexpr int kStepCorrectionLength = 2 * kStepHalfWidth;

// The difference between a sampled unit step and the same step passed
// through a windowed-sinc low-pass filter: adding it to a square wave's
// sampled edges leaves a wave without the partials that would fold back
// below the Nyquist frequency. The filter passes up to about 0.36 of the
// sample rate (16 kHz at 44.1 kHz) and stops from about 0.54, so what
// does fold back lands above the audible band.
class BandLimitedStep {
public:
    // The one table, built on first use and never changed after.
    static const BandLimitedStep& table();

    // Adds `height` times the correction of an edge that lies `offset`
    // samples (0 <= offset < 1) before the sample into[0]; `into` holds
    // kStepCorrectionLength samples. The sampled step itself belongs at
    // into[kStepHalfWidth].
    void addCorrection(double height, double offset, std::span<double> into) const;

    // How far past its own bounds the filter can carry a wave: no wave
    // between -a and a comes out beyond this times a, however its edges fall.
    double overshootBound() const { return overshootBound_; }

private:
    BandLimitedStep();

    std::vector<double> values_;  // for each of the offsets, the correction of every sample
    double overshootBound_ = 1.0;
};

}  // namespace chirpomat
