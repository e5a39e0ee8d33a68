#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/records.h"

namespace chirpomat {

// The memory budget a first start offers, in bytes.
inline constexpr std::int32_t kDefaultBudget = 19797;

// The least budget a conversion may be given: below it a budget would hold
// less than nothing. Stated here for the command line and a settings file
// alike.
inline constexpr std::int32_t kLeastBudget = 0;

// Whether converting only the drum channel while leaving the drum channel out
// is asked for, which would leave out every note: the command line refuses
// --drums-only with --no-drums, and a settings file the same pair of keys.
constexpr bool leavesOutEveryNote(bool drums, bool drumsOnly) { return drumsOnly && !drums; }

// The pair of directives music.asm is written with.
enum class ByteDirectives {
    dotByte,  // ".byte/.word"
    db,       // "DB/DW"
};

// How one instrument takes part in a conversion.
struct InstrumentRequest {
    bool use = true;  // its notes are converted
    // One voice for each line whenever the instrument strikes a note; only
    // the first 16 count, as the editor keeps no more. None: its notes are lost.
    std::vector<VoiceLine> lines;
    // The template its lines were loaded from; empty: none. Carried so that a
    // request can be saved as it was made; the conversion does not read it.
    std::string templateName;

    friend bool operator==(const InstrumentRequest&, const InstrumentRequest&) = default;
};

// Every instrument as a song just opened has it: all in use, each with the
// voice lines the instrument table gives it.
std::array<InstrumentRequest, kInstrumentCount> defaultInstruments();

// Every setting of one conversion, as values rather than the text of the
// window's boxes. Built with its defaults it is what Convert uses right after
// a song is opened, with nothing typed.
struct ConversionRequest {
    // MIDI ticks per row; none: the step Open chooses, the divisor of the
    // song's division whose speed is closest to the song's own.
    std::optional<std::int32_t> step;
    std::int32_t transposition = 0;        // semitones, as the user types them
    std::int32_t budget = kDefaultBudget;  // bytes music.asm may take once assembled
    std::int32_t startBar = 0;             // bars dropped at the start of the song, 0 or more
    int offsetPercent = 0;  // where in a step a row is sampled, in percent of the step, 0-99
    ByteDirectives directives = ByteDirectives::dotByte;
    bool drums = true;       // the drum channel is converted
    bool drumsOnly = false;  // nothing else is
    bool takeover = false;   // a note may take a busy voice when all sixteen sound
    // By General MIDI program, then one entry for each drum key.
    std::array<InstrumentRequest, kInstrumentCount> instruments = defaultInstruments();

    friend bool operator==(const ConversionRequest&, const ConversionRequest&) = default;
};

}  // namespace chirpomat
