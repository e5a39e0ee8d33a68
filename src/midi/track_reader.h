#pragma once

#include "midi/midi_file.h"
#include "midi/track_listener.h"
#include "state/song_state.h"

namespace chirpomat {

// The tick within a step at which a row is sampled, for an offset in percent
// of the step, 0-99: step * offsetPercent / 100 to the nearest integer (half
// to even), kept below step so that some tick of every step still samples.
std::int32_t phaseFor(std::int32_t step, int offsetPercent);

enum class TrackEnd { endOfTrack, barLimit };

// Reads the first track of `midi` (positioned at its chunk) to its
// End-of-Track, calling `listener`, and keeps the song's tempo, programs and
// bends in `song`. A conversion pass (`converting`) also samples, and ends
// when the listener reports the bar limit reached.
// Returns which of the two ended it.
TrackEnd readTrackEvents(SongState& song, bool converting, MidiFile& midi, TrackListener& listener);

}  // namespace chirpomat
