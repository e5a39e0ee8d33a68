#pragma once

#include <string_view>
#include <vector>

#include "state/conversion_state.h"

namespace chirpomat {

// The voice lines instrument `index` starts with: one plain line for a
// melodic instrument, four short lines a few semitones apart for a drum key.
std::vector<VoiceLine> defaultVoiceLines(int index);

// Melodic instruments get one plain line; drum entries four short lines a few
// semitones apart, which a one-bit player renders as a click.
void giveDefaultVoiceLines(InstrumentSet& instruments);
// The name the list shows for instrument `index`; empty for a drum key
// General MIDI leaves unnamed.
std::string_view instrumentName(int index);
// Fills the instrument names.
void nameInstruments(InstrumentSet& instruments);
// Channel programs and all per-instrument counters back to 0; templates and
// `use` flags stay as they are.
void clearCounters(ConversionState& state);

}  // namespace chirpomat
