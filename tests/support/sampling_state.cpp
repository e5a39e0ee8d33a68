#include "support/sampling_state.h"

#include "instruments/instrument_table.h"

namespace chirpomat::test {

// Resets the instruments' voice lines, the voices and the pass settings to a known start, leaving
// the state's other fields as the caller had them.
void readyToSample(ConversionState& state, std::int32_t step) {
    giveDefaultVoiceLines(state.instruments);
    state.freeAllVoices();
    state.pass.converting = true;
    state.pass.step = step;
    state.pass.byteDirective = "db";
    state.pass.wordDirective = "dw";
    state.pass.barLimit.reset();
    state.pass.budget = kNoMemLimit;
}

}  // namespace chirpomat::test
