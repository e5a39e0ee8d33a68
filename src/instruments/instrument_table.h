#pragma once

#include "state/conversion_state.h"

namespace chirpomat {

// Melodic instruments get one plain line; drum entries four short lines a few
// semitones apart, which a one-bit player renders as a click.
void giveDefaultVoiceLines(InstrumentSet& instruments);
// Fills the instrument names.
void nameInstruments(InstrumentSet& instruments);
// Channel programs and all per-instrument counters back to 0; templates and
// `use` flags stay as they are.
void clearCounters(ConversionState& state);

}  // namespace chirpomat
