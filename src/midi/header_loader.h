#pragma once

#include "midi/midi_file.h"
#include "state/song_state.h"

namespace chirpomat {

// Puts the tracks of a format-1 song in `midi` into one, in memory, so that a
// pass, which follows one track, hears them all; `midi` then holds the merged
// song of format 0, and a later call finds nothing to merge. Any other song
// is left as it is. Either way `midi` is left at its start.
void mergeTracksIntoOne(MidiFile& midi);

// Reads the header of the song in `midi` (at its start) and leaves it at the
// first track chunk with `division` set. Only that first track is read on: a
// format-1 song goes through mergeTracksIntoOne first.
void readHeader(SongState& song, MidiFile& midi);

}  // namespace chirpomat
