#pragma once

#include <vector>

#include "conversion/conversion_request.h"
#include "fit/fit_search.h"

namespace chirpomat {

// Semitones in an octave: the step of every transposition and line shift tried first.
inline constexpr std::int32_t kOctave = 12;

// The changes of `request` against `start`, in a fixed order.
std::vector<FitChange> changesBetween(const ConversionRequest& start,
                                      const ConversionRequest& request);

// `request` with every voice line of `instrument` shifted by `semitones`.
ConversionRequest withLinesShifted(ConversionRequest request, int instrument,
                                   std::int32_t semitones);

// `request` with the last voice line of `instrument` dropped: its chord one
// voice thinner, which leaves it one line at least.
ConversionRequest withChordThinned(ConversionRequest request, int instrument);

// `request` without `instrument`.
ConversionRequest withInstrumentOff(ConversionRequest request, int instrument);

}  // namespace chirpomat
