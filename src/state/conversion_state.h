#pragma once

#include <array>

#include "state/instrument_set.h"
#include "state/loss_record.h"
#include "state/pass_settings.h"
#include "state/pattern_store.h"
#include "state/records.h"
#include "state/song_notes.h"
#include "state/song_state.h"

namespace chirpomat {

// What a conversion works on, in parts that each have one writer:
//   song         the header loader and the track reader (src/midi)
//   pass         the commands, before a pass (src/app)
//   voices       the note handling starts and ends voices (src/instruments);
//                the sampler counts their delays and lengths down (src/engine)
//   store        the pattern engine (src/engine)
//   instruments  the editor (use, lines) and the note handling (counters)
//   losses       the note handling, through LossRecord's own functions; cleared
//                as a pass begins
//   asked        the note handling, through SongNotes' own functions; cleared
//                as a pass begins
// The window's own state (the song's path, the listed rows, the edited
// instrument) belongs to the application, not here.
struct ConversionState {
    SongState song;
    PassSettings pass;
    std::array<VoiceSlot, kVoiceCount> voices{};  // the sixteen voice slots of the player
    PatternStore store;
    InstrumentSet instruments;
    LossRecord losses;  // what the conversion pass lost of the song, and where
    SongNotes asked;    // what the song asked the voices of the conversion pass to play

    // Settings for the next pass, which starts with every voice free.
    void beginPass(const PassSettings& settings) {
        pass = settings;
        losses.clear();
        asked.clear();
        freeAllVoices();
    }
    void freeAllVoices() {
        for (VoiceSlot& v : voices) v.note = kFreeNote;
    }
};

}  // namespace chirpomat
