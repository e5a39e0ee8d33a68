#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace chirpomat {

inline constexpr int kVoiceCount = 16;
inline constexpr int kChannelCount = 16;
inline constexpr int kInstrumentCount = 256;
inline constexpr int kMaxVoiceLines = 16;
inline constexpr int kDrumChannel = 9;
inline constexpr int kFreeNote = 255;
// The bar buffers and order lists have fixed room; the commands refuse what
// does not fit instead of writing past it.
inline constexpr int kMaxRowsPerBar = 1201;
inline constexpr int kMaxBars = 1500;

// One voice of an instrument's template.
struct TVoiceLine {
    std::int32_t shift = 0;
    std::int32_t minvel = 0;
    std::int32_t pitchbyte = 0;
    std::int32_t delay = 0;
    std::int32_t maxlen = 0;

    friend bool operator==(const TVoiceLine&, const TVoiceLine&) = default;
};

struct TInstrument {
    bool use = false;
    std::int32_t notes = 0;
    std::int32_t sounding = 0;
    std::int32_t peak = 0;
    std::int32_t lastline = 0;  // -1: no lines, the instrument starts no voices
    std::array<TVoiceLine, kMaxVoiceLines> lines{};

    int lineCount() const { return lastline + 1; }
};

// One of the sixteen voice slots; free exactly when note == kFreeNote.
struct TVoice {
    std::uint8_t instr = 0;
    std::uint8_t chan = 0;
    std::int32_t line = 0;
    std::int32_t note = kFreeNote;
    std::int32_t pitchbyte = 0;
    std::int32_t life = 0;
    std::int32_t wait = 0;

    bool isFree() const { return note == kFreeNote; }
};

struct TRow {
    std::int32_t period = 0;
    std::int32_t note = 0;
    std::int32_t pitchbyte = 0;
};

// One stored bar. Only the first rowsperbar rows are kept: the rest of a bar
// buffer is never compared, copied or written. The periods lie side by side
// so that looking a bar up reads only what it compares.
struct TPattern {
    std::vector<std::int32_t> periods;
    std::vector<std::int32_t> notes;
    std::vector<std::int32_t> pitchbytes;
    std::int32_t id = 0;
    std::int32_t bar = 0;

    std::size_t size() const { return periods.size(); }
    TRow row(std::size_t i) const { return TRow{periods[i], notes[i], pitchbytes[i]}; }
};

}  // namespace chirpomat
