/*
 * Sorts out the instruments a settings file names but the song has no notes for: absentInstruments
 * leaves the request alone and flags what to keep, while dropAbsentInstruments resets their
 * entries in it.
 */
#include "settings/absent_instruments.h"

#include <algorithm>

namespace chirpomat {

AbsentInstruments absentInstruments(const ConversionRequest& request, std::span<const int> named,
                                    std::span<const int> markedAbsent,
                                    const std::array<std::int32_t, kInstrumentCount>& notes,
                                    const InstrumentFlags& alsoKept) {
    InstrumentFlags candidates = instrumentFlags(named);
    // An instrument from `alsoKept` still has to pass keptWhileAbsent, so it is not kept if it has
    // notes or default settings.
    for (std::size_t i = 0; i < candidates.size(); ++i)
        candidates[i] = candidates[i] || alsoKept[i];
    AbsentInstruments absent{keptWhileAbsent(request, notes, candidates), {}};
    const InstrumentFlags marked = instrumentFlags(markedAbsent);
    for (int index = 0; index < kInstrumentCount; ++index) {
        const auto i = static_cast<std::size_t>(index);
        if (absent.kept[i] && !marked[i]) absent.newlyAbsent.push_back(index);
    }
    return absent;
}

std::vector<int> dropAbsentInstruments(ConversionRequest& request, std::span<const int> named,
                                       const std::array<std::int32_t, kInstrumentCount>& notes) {
    std::vector<int> dropped;
    for (const int index : named) {
        const auto i = static_cast<std::size_t>(index);
        if (notes[i] != 0) continue;
        dropped.push_back(index);
        request.instruments[i] = defaultInstruments()[i];
    }
    // `named` need not be in index order: 5 and then 2 comes back as 2, 5.
    std::sort(dropped.begin(), dropped.end());
    return dropped;
}

}  // namespace chirpomat
