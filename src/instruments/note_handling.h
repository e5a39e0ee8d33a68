#pragma once

#include "state/conversion_state.h"

namespace chirpomat {

// The three check boxes that steer note handling, read at every call.
struct NoteSwitches {
    bool drums = true;       // "Барабаны"
    bool drumsOnly = false;  // "Только барабаны"
    bool takeover = false;   // "Преодоление переполнения"
};

// A note-on with a non-zero velocity: starts one voice per voice line of the
// note's instrument (conversion pass) or only counts them (analysis pass).
void startNote(ConversionState& state, const NoteSwitches& switches, int note, int channel,
               int velocity);

// A voice whose length has run out: its slot is free again and its
// instrument has one voice fewer sounding.
void endVoice(ConversionState& state, int slot);

// A note-off: frees every slot of that note and instrument, whichever channel
// started it. The drum channel's voices end by their length alone.
void releaseNote(ConversionState& state, int note, int channel);

}  // namespace chirpomat
