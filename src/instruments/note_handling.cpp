#include "instruments/note_handling.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

namespace chirpomat {
namespace {

// Note bytes of 128 and above only come from malformed files: on the drum
// channel they would name no instrument, elsewhere 255 would pass for a free
// slot. They are dropped on every channel.
constexpr int kFirstInvalidNote = 128;
constexpr int kDrumPlayNote = 60;

struct NoteOn {
    int note;
    int channel;
    int velocity;
    std::uint8_t instrument;  // the channel's program, or the drum key's entry
    std::int64_t struck;      // which note-on of the pass it is, as LostNote numbers it
};

int lowestFreeSlot(const ConversionState& state) {
    for (int s = 0; s < kVoiceCount; ++s) {
        if (state.voices[s].isFree()) return s;
    }
    return -1;
}

// The voice that has sounded longest among those held until release, else the
// one closest to its end; ties go to the lowest slot.
int victimSlot(const ConversionState& state) {
    int candidate = 0;
    for (int s = 1; s < kVoiceCount; ++s) {
        if (state.voices[s].life < state.voices[candidate].life) candidate = s;
    }
    return candidate;
}

// Where the sampler stands, as the loss record numbers it.
NotePlace placeNow(const ConversionState& state) {
    return NotePlace{state.store.barsSampled + 1, state.store.row, state.store.barsKept};
}

// Losses are only told in the conversion pass, and not in the bars the
// musician chose to skip.
bool recordsLosses(const ConversionState& state) {
    return state.pass.converting && state.store.barsToDrop == 0;
}

// The note as the song gives it: every drum plays note 60, but its key names
// its instrument.
int songNote(int note, int channel, std::uint8_t instrument) {
    return channel == kDrumChannel ? instrument - kFirstDrumInstrument : note;
}

// The voice lines a note of `instrument` asks for: an instrument left without
// lines still asks for the note itself, which is then lost.
int askedLineCount(const Instrument& instrument) { return std::max(instrument.lineCount(), 1); }

// The note voice line `line` of `instrument` sounds for `note`, as the sampler
// numbers it; the note itself when the instrument has no such line. Beyond
// 32 bits the conversion is refused once the line sounds; an outline or a
// loss mark only needs to lie beyond every drawn note.
std::int32_t linePitch(const ConversionState& state, const Instrument& instrument, int line,
                       int note) {
    const std::int32_t shift = line < instrument.lineCount() ? instrument.lines[line].shift : 0;
    const std::int64_t pitch = std::int64_t{shift} + note + state.pass.transpose;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        pitch, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

void loseLine(ConversionState& state, const NoteOn& on, int songKey, LossReason reason, int line) {
    const std::int32_t pitch = linePitch(state, state.instruments[on.instrument], line, on.note);
    state.losses.lose(LostNote{placeNow(state), on.channel + 1, songKey, on.instrument, reason,
                               pitch, on.struck});
}

void startvoice(ConversionState& state, const NoteOn& on, int slot, int lineIndex, bool replacing) {
    const std::uint8_t instrIndex = on.instrument;
    Instrument& instrument = state.instruments[instrIndex];
    const VoiceLine& line = instrument.lines[lineIndex];
    if (state.pass.converting && on.velocity > line.minvel) {
        VoiceSlot& voice = state.voices[slot];
        if (replacing) {
            // The cut-off voice stops sounding, so it leaves the count.
            --state.instruments[voice.instr].sounding;
            if (recordsLosses(state)) {
                state.losses.lose(LostNote{
                    placeNow(state), voice.chan + 1, songNote(voice.note, voice.chan, voice.instr),
                    voice.instr, LossReason::takenOver,
                    linePitch(state, state.instruments[voice.instr], voice.line, voice.note),
                    voice.struck});
            }
        }
        voice.note = on.note;
        voice.instr = instrIndex;
        voice.chan = static_cast<std::uint8_t>(on.channel);
        voice.life = line.maxlen + line.delay;
        voice.wait = line.delay;
        voice.line = lineIndex;
        voice.pitchbyte = line.pitchbyte;
        voice.heard = false;
        voice.struck = on.struck;
        ++instrument.voiced;
        const std::int32_t pitch = linePitch(state, instrument, lineIndex, on.note);
        if (pitch < 0) ++instrument.belowRange;
        instrument.lowestPitch = std::min(instrument.lowestPitch, pitch);
        if (recordsLosses(state)) state.losses.lineVoiced(placeNow(state));
    } else if (recordsLosses(state)) {
        loseLine(state, on, songNote(on.note, on.channel, instrIndex), LossReason::belowVelocity,
                 lineIndex);
    }
    if (on.channel != kDrumChannel) {
        ++instrument.notes;
        if (state.pass.converting) ++instrument.sounding;
        if (instrument.sounding > instrument.peak) ++instrument.peak;
    }
}

// The voice lines a struck note asks for, whatever becomes of them.
void strikeLines(ConversionState& state, int channel, int songKey, std::uint8_t instrument,
                 int playedNote) {
    const Instrument& inst = state.instruments[instrument];
    std::array<std::int32_t, kMaxVoiceLines> pitches{};
    const auto lines = static_cast<std::size_t>(askedLineCount(inst));
    for (std::size_t line = 0; line < lines; ++line) {
        pitches[line] = linePitch(state, inst, static_cast<int>(line), playedNote);
    }
    state.asked.strike(placeNow(state), channel, songKey, instrument,
                       std::span(pitches).first(lines));
}

bool isRepeat(const ConversionState& state, const NoteOn& on) {
    for (const VoiceSlot& v : state.voices) {
        if (v.instr == on.instrument && v.note == on.note && v.chan == on.channel) return true;
    }
    return false;
}

}  // namespace

void startNote(ConversionState& state, const NoteSwitches& switches, int note, int channel,
               int velocity) {
    if (note < 0 || note >= kFirstInvalidNote) return;
    const bool recording = recordsLosses(state);
    const bool drum = channel == kDrumChannel;
    // A drum key names its own entry; every drum plays the same note.
    const auto found = static_cast<std::uint8_t>(drum ? kFirstDrumInstrument + note
                                                      : state.song.programs[channel]);
    const std::int64_t struck = state.losses.numberNote();
    if (recording) {
        state.losses.noteStruck(placeNow(state), askedLineCount(state.instruments[found]));
    }
    const int songKey = note;
    const int playedNote = drum ? kDrumPlayNote : note;
    if (recording) strikeLines(state, channel, songKey, found, playedNote);
    // Every voice line the note would have started is lost with it.
    const auto lose = [&](LossReason reason) {
        if (!recording) return;
        const NoteOn on{playedNote, channel, velocity, found, struck};
        for (int line = 0; line < askedLineCount(state.instruments[found]); ++line) {
            loseLine(state, on, songKey, reason, line);
        }
    };
    if (!drum && switches.drumsOnly) return lose(LossReason::instrumentOff);
    if (!state.instruments[found].use) return lose(LossReason::instrumentOff);
    if (drum && !switches.drums) return lose(LossReason::instrumentOff);
    if (drum) ++state.instruments[found].notes;
    if (state.instruments[found].lineCount() <= 0) return lose(LossReason::instrumentOff);
    if (state.pass.transpose + playedNote < 0) return lose(LossReason::outOfRange);
    const NoteOn on{playedNote, channel, velocity, found, struck};
    if (isRepeat(state, on)) return lose(LossReason::alreadySounding);

    const Instrument& instrument = state.instruments[found];
    for (int lineIndex = 0; lineIndex <= instrument.lastLine; ++lineIndex) {
        const int slot = lowestFreeSlot(state);
        if (slot >= 0) {
            startvoice(state, on, slot, lineIndex, false);
        } else if (switches.takeover) {
            startvoice(state, on, victimSlot(state), lineIndex, true);
        } else if (recording) {
            loseLine(state, on, songKey, LossReason::noFreeVoice, lineIndex);
        }
    }
}

void releaseNote(ConversionState& state, int note, int channel) {
    if (note < 0 || note >= kFirstInvalidNote) return;
    // A drum's note-off ends what the song asked for, though no voice waits for it.
    if (recordsLosses(state)) state.asked.release(placeNow(state), channel, note);
    if (channel == kDrumChannel) return;
    const std::uint8_t instr = state.song.programs[channel];
    for (int s = 0; s < kVoiceCount; ++s) {
        const VoiceSlot& v = state.voices[s];
        if (v.note == note && v.instr == instr) endVoice(state, s);
    }
}

void endVoice(ConversionState& state, int slot) {
    VoiceSlot& voice = state.voices[slot];
    voice.note = kFreeNote;
    --state.instruments[voice.instr].sounding;
}

}  // namespace chirpomat
