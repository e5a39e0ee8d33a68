#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "conversion/conversion_request.h"
#include "conversion/song_survey.h"
#include "fit/fit_search.h"

namespace chirpomat {

// The song read once, shared by every candidate: merged into one track, with
// the state the read-through leaves, which each conversion starts from.
struct PreparedSong {
    std::vector<std::uint8_t> bytes;
    SongSurvey survey;
};

// What one conversion tells the search beyond the outcome: where the next
// changes are worth trying.
struct Evaluation {
    FitOutcome outcome;
    // Weighted, the losses no change the search makes can win back (isFixedLoss).
    std::int64_t fixedLoss = 0;
    // Instruments with lines below range, each with the octaves up that
    // bring its lowest line into range.
    std::vector<std::pair<int, std::int32_t>> instrumentsBelowRange;
    std::vector<int> instrumentsAllLost;  // in use, yet nothing they play is heard
    std::uint64_t music = 0;              // a hash of the music.asm it gave
    bool refused = false;                 // the conversion refused these settings
};

// Converts `song` as `request` (its step given) says and weighs the result.
Evaluation evaluateCandidate(const PreparedSong& song, const ConversionRequest& request);

}  // namespace chirpomat
