#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/pattern_list.h"
#include "state/records.h"

namespace chirpomat {

// "No limit" and "no budget" as the commands write them.
inline constexpr std::int32_t kNoBarLimit = 1000000;
inline constexpr std::int32_t kNoMemLimit = 1000000;

// Everything the commands, the MIDI reader, the voice allocator and the
// pattern engine share. One instance lives as long as the program (or a test).
struct ConversionState {
    // Settings of a conversion pass.
    bool converting = false;
    std::int32_t shag = 0;
    std::int32_t rowsperbar = 0;
    std::int32_t phase = 0;
    std::int32_t transpose = 0;
    std::int32_t skipbars = 0;
    std::int32_t barlimit = 0;
    std::int32_t memlimit = 0;
    bool checkover = false;
    std::string bytedir;
    std::string worddir;

    // MIDI input.
    std::string midiname;  // the song Open chose; every pass reads this file
    std::int32_t division = 0;
    double tempo = 0.0;  // four quarter notes in seconds
    // The same tempo as the file gives it, so speed figures can be exact.
    std::uint32_t tempoMicros = 0;
    std::array<std::uint8_t, kChannelCount> programs{};
    std::array<double, kChannelCount> bend{};
    std::array<double, kChannelCount> bendrange{};
    bool stopflag = false;

    std::array<TVoice, kVoiceCount> voices{};

    // Pattern engine.
    std::int64_t tick = 0;
    std::int32_t row = 0;
    std::int32_t barcount = 0;
    std::int32_t barindex = 0;
    std::array<std::vector<TRow>, kVoiceCount> chanrows;  // empty outside a pass
    PatternList patterns;
    std::array<std::vector<std::int32_t>, kVoiceCount> order;  // pattern ids
    std::int32_t usedbytes = 0;
    std::int32_t lastbar = -1;
    std::int32_t prevbar = 0;
    std::int32_t overbar = -1;

    // Instrument data.
    std::array<TInstrument, kInstrumentCount> instruments{};
    std::array<std::string, kInstrumentCount> names{};
    std::vector<std::uint8_t> listmap;  // list row -> instrument index
    std::int32_t curinstr = -1;

    // Preview.
    std::uint32_t testmsg = 0;

    void freeAllVoices() {
        for (TVoice& v : voices) v.note = kFreeNote;
    }
};

}  // namespace chirpomat
