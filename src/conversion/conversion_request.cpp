/*
 * Builds the starting instrument set, indexed as the instrument table is.
 */
#include "conversion/conversion_request.h"

#include "instruments/instrument_table.h"

namespace chirpomat {

std::array<InstrumentRequest, kInstrumentCount> defaultInstruments() {
    std::array<InstrumentRequest, kInstrumentCount> instruments;
    for (int i = 0; i < kInstrumentCount; ++i) {
        // Only the lines are filled in; use stays true and templateName empty.
        instruments[static_cast<std::size_t>(i)].lines = defaultVoiceLines(i);
    }
    return instruments;
}

}  // namespace chirpomat
