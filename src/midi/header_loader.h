#pragma once

#include "midi/midi_file.h"
#include "state/song_state.h"

namespace chirpomat {

// Reads the header of the song in `midi` and leaves it at the first track
// chunk with `division` set. A format-1 song is first merged into one track
// in memory and `midi` then holds the merged song, so later passes over it
// need no merge of their own.
void readHeader(SongState& song, MidiFile& midi);

}  // namespace chirpomat
