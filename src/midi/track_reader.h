#pragma once

#include "midi/midi_file.h"
#include "midi/track_listener.h"
#include "state/conversion_state.h"

namespace chirpomat {

// The sampling offset for a slider position 0-99: step * position / 100 to
// the nearest integer (half to even), kept below step so that some tick of
// every step still samples.
std::int32_t phaseFor(std::int32_t step, int sliderPosition);

enum class TrackEnd { endOfTrack, barLimit };

// Reads the first track of `midi` (positioned at its chunk) to its
// End-of-Track, in the pass `state.pass` describes, calling `listener`. A
// conversion pass also ends when the listener reports the bar limit reached.
// Returns which of the two ended it.
TrackEnd readTrackEvents(ConversionState& state, MidiFile& midi, TrackListener& listener);

}  // namespace chirpomat
