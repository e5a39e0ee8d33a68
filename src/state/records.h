#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace chirpomat {

inline constexpr int kVoiceCount = 16;
inline constexpr int kChannelCount = 16;
inline constexpr int kInstrumentCount = 256;
inline constexpr int kMaxVoiceLines = 16;
inline constexpr int kDrumChannel = 9;
inline constexpr int kFreeNote = 255;
// Above every note a line can sound: no note yet.
inline constexpr std::int32_t kNoPitch = 0x7FFFFFFF;
// The bar buffers and order lists have fixed room; the commands refuse what
// does not fit instead of writing past it.
inline constexpr int kMaxRowsPerBar = 1201;
inline constexpr int kMaxBars = 1500;

// One voice of an instrument's template: each note of the instrument starts
// one voice per line.
struct VoiceLine {
    std::int32_t shift = 0;      // semitones added to the note
    std::int32_t minvel = 0;     // the voice sounds only for velocities above this
    std::int32_t pitchbyte = 0;  // the player's per-row pitch byte while the voice sounds
    std::int32_t delay = 0;      // rows of silence before it sounds
    std::int32_t maxlen = 0;     // rows it sounds at most; 0: until the note ends

    friend bool operator==(const VoiceLine&, const VoiceLine&) = default;
};

struct Instrument {
    bool use = false;           // its notes are converted
    std::int32_t notes = 0;     // notes struck in the last pass
    std::int32_t sounding = 0;  // its voices sounding now
    std::int32_t peak = 0;      // the most that sounded at once
    std::int32_t voiced = 0;    // voice lines its notes got a voice for in the last pass
    std::int32_t heard = 0;     // of those, the lines that sounded at least one row
    // Of those, the lines below the lowest note the player has, sounding at it instead.
    std::int32_t belowRange = 0;
    // The lowest of their notes, as the sampler numbers them; none: no line got a voice.
    std::int32_t lowestPitch = kNoPitch;
    std::int32_t lastLine = 0;  // index of its last line; -1: none, it starts no voices
    std::array<VoiceLine, kMaxVoiceLines> lines{};  // lines 0 to lastLine are in use

    int lineCount() const { return lastLine + 1; }
};

// One of the sixteen voice slots; free exactly when note == kFreeNote.
struct VoiceSlot {
    std::uint8_t instr = 0;         // the instrument that started it
    std::uint8_t chan = 0;          // the MIDI channel of its note
    std::int32_t line = 0;          // the instrument's voice line it plays
    std::int32_t note = kFreeNote;  // the MIDI note (60 for every drum); kFreeNote: free
    std::int32_t pitchbyte = 0;     // copied from its line
    // Signed row counters that wrap around at 32 bits:
    std::int32_t life = 0;     // rows until it ends by itself; 0 or less: held until released
    std::int32_t wait = 0;     // rows of delay left before it sounds; counts down while not 0
    bool heard = false;        // it has sounded at least one row since its note started it
    std::int64_t struck = -1;  // which note-on of the pass started it, as LostNote numbers it

    bool isFree() const { return note == kFreeNote; }
};

// One voice's sample at one row.
struct RowSample {
    std::int32_t period = 0;     // the player's tone period; 0: silent
    std::int32_t note = 0;       // the note sounding, in the sampler's numbering
    std::int32_t pitchbyte = 0;  // the sounding line's pitch byte
};

// The player reads a run's length from one byte, so a longer run of one
// period goes out as several lines.
inline constexpr std::int32_t kMaxRowsPerLine = 255;

// One row line of a stored bar, as music.asm holds it: the longest stretch
// of rows of one period that a line can hold. A line carries the pitch byte
// of its first row and the note of its last, whatever the rows between hold.
struct PatternRun {
    std::int32_t period = 0;     // the player's tone period; 0: silent
    std::int32_t pitchbyte = 0;  // its first row's pitch byte
    std::int32_t rows = 0;       // 1 to kMaxRowsPerLine
    std::int32_t note = 0;       // its last row's note, in the sampler's numbering

    friend bool operator==(const PatternRun&, const PatternRun&) = default;
};

// One stored bar as its row lines: a bar's rows are what the sampler sees,
// its lines all that is ever compared, written or handed on, and far fewer.
struct Pattern {
    std::vector<PatternRun> runs;
    std::int32_t id = 0;   // its index in the pattern list, and its label's number
    std::int32_t bar = 0;  // the bar that first used it

    // Rows the bar lasts: its lines' runs added up.
    std::size_t rowCount() const {
        std::size_t rows = 0;
        for (const PatternRun& run : runs) rows += static_cast<std::size_t>(run.rows);
        return rows;
    }
};

}  // namespace chirpomat
