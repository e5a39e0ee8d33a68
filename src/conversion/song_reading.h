#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pattern_engine.h"
#include "instruments/note_handling.h"
#include "midi/midi_file.h"
#include "state/conversion_state.h"

namespace chirpomat {

// How a pass over the song treats what the track reader finds.
struct PassWiring {
    // Notes go to the note handling; without, they change nothing.
    bool handleNotes = true;
    NoteSwitches switches;
    PatternEngine* engine = nullptr;  // the conversion pass's sampler
    // Where the reader's messages are kept and passed on; none: dropped.
    std::vector<std::string>* messages = nullptr;
    const std::function<void(std::string_view)>* onMessage = nullptr;
};

// Reads `song` from its start, header first, in the pass `state.pass` describes.
// A format-1 song is merged into one track first, and `song` keeps the merge.
void readWholeSong(ConversionState& state, MidiFile& song, const PassWiring& wiring);

}  // namespace chirpomat
