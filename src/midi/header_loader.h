#pragma once

#include "midi/midi_file.h"
#include "state/conversion_state.h"

namespace chirpomat {

// Largest format-1 file merged into one track; the merge holds it in memory.
inline constexpr std::uintmax_t kMaxFormat1FileBytes = 64 * 1024 * 1024;

// Reads the header of the song open in `midi` and leaves it at the first track
// chunk with `division` set. A format-1 song is first merged into "BB.mid"
// (its original copied to "AA.mid"), which then becomes `midiname` and is the
// file left open.
void loadeng(ConversionState& state, MidiFile& midi);

}  // namespace chirpomat
