#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "state/pass_settings.h"
#include "state/pattern_list.h"
#include "state/records.h"

namespace chirpomat {

// Where the sampler stands in the song and what the pattern engine has kept
// of it, with the budget's bookkeeping. Only the pattern engine writes it.
struct PatternStore {
    std::int64_t tick = 0;         // MIDI ticks elapsed in this pass
    std::int32_t row = 0;          // the next row to sample within the current bar
    std::int32_t barsSampled = 0;  // bars sampled, dropped ones included
    std::int32_t barsToDrop = 0;   // of the bars to skip, those still to come
    std::int32_t barsKept = 0;     // bars kept in the order lists
    // Each voice's rows of the bar being sampled; empty outside a pass.
    std::array<std::vector<RowSample>, kVoiceCount> barBuffers;
    PatternList patterns;  // every distinct bar, in order of first use
    std::array<std::vector<std::int32_t>, kVoiceCount> order;  // each voice's pattern ids
    std::int32_t chargedBytes = 0;     // bytes charged to the budget so far, until it is reached
    std::int32_t lastChargedBar = -1;  // the latest bar whose order entries are charged
    std::int32_t previousChargedBar = -1;        // the one charged before it
    std::optional<std::int32_t> budgetRanOutAt;  // the bar at which the budget ran out, if it did
    std::int32_t barsRecorded = 0;    // bars recorded before the writer cut the lists to barsKept
    std::int64_t assembledBytes = 0;  // bytes the written file holds once assembled

    // The writer kept fewer bars in the order lists than the pass recorded.
    bool orderListsCut() const { return barsKept < barsRecorded; }

    // Everything back to the start of a pass with `settings`; the pattern
    // engine does this as the pass begins, and nothing else resets the store.
    void restart(const PassSettings& settings);
};

}  // namespace chirpomat
