// The song reader on arbitrary bytes, in memory: the header loader (with the
// format-1 merge) and the track reader in both passes, driving the real note
// handling. Writes no files.
//
// Input: one byte of switches, then the song.
//   bit 0 drums off, 1 drums only, 2 takeover (the note handling's boxes)
//
// Checked on every input: both passes make the same note calls in the same
// order and end the same way; the conversion pass starts with one beginSampling,
// ends with one finishSampling exactly when it read to an End-of-Track, and never
// passes zero ticks; the voice slots stay consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "checks.h"
#include "instruments/instrument_table.h"
#include "instruments/note_handling.h"
#include "midi/header_loader.h"
#include "midi/track_reader.h"

namespace {

using namespace chirpomat;
using fuzz::require;

struct NoteCall {
    bool on;
    int note, channel, velocity;
    bool operator==(const NoteCall&) const = default;
};

class CheckingListener final : public TrackListener {
public:
    CheckingListener(ConversionState& state, NoteSwitches switches)
        : state_(state), switches_(switches) {}

    void beginSampling() override {
        require(state_.pass.converting && !begun_ && notes.empty());
        begun_ = true;
    }
    PassProgress advanceTicks(std::uint32_t ticks) override {
        require(state_.pass.converting && begun_ && !ended);
        require(ticks > 0);
        ticks_ += ticks;
        return PassProgress::readOn;
    }
    void startNote(int note, int channel, int velocity) override {
        require(!ended && (begun_ || !state_.pass.converting));
        require(note >= 0 && note < 256 && channel >= 0 && channel < 16);
        require(velocity > 0 && velocity < 256);
        notes.push_back({.on = true, .note = note, .channel = channel, .velocity = velocity});
        chirpomat::startNote(state_, switches_, note, channel, velocity);
        checkVoices();
    }
    void releaseNote(int note, int channel) override {
        require(!ended && (begun_ || !state_.pass.converting));
        require(note >= 0 && note < 256 && channel >= 0 && channel < 16);
        notes.push_back({.on = false, .note = note, .channel = channel, .velocity = 0});
        chirpomat::releaseNote(state_, note, channel);
        checkVoices();
    }
    void finishSampling() override {
        require(state_.pass.converting && begun_ && !ended);
        ended = true;
    }
    void showMessage(std::string_view text) override {
        // Raw bytes never reach a message.
        for (const char c : text) require(static_cast<unsigned char>(c) >= 0x20);
    }

    std::vector<NoteCall> notes;
    bool ended = false;

private:
    void checkVoices() const {
        for (const VoiceSlot& v : state_.voices) {
            if (v.isFree()) continue;
            require(v.chan < kChannelCount);  // unsigned, so never below 0
            require(v.line >= 0 && v.line < kMaxVoiceLines);
        }
    }

    ConversionState& state_;
    NoteSwitches switches_;
    bool begun_ = false;
    std::uint64_t ticks_ = 0;
};

struct PassResult {
    std::vector<NoteCall> notes;
    std::optional<std::string> error;
    bool ended = false;
    std::int32_t division = 0;
};

// Filling the instrument table costs more than reading most inputs, so it is
// done once; each pass then resets what the reading and the note handling
// change.
ConversionState& freshState() {
    static ConversionState state = [] {
        ConversionState s;
        giveDefaultVoiceLines(s.instruments);
        return s;
    }();
    clearCounters(state);
    state.freeAllVoices();
    state.song.bend.fill(0.0);
    state.song.bendrange.fill(2.0);
    state.song.tempoMicros = 0;
    return state;
}

PassResult readPass(MidiFile& song, bool converting, NoteSwitches switches) {
    ConversionState& state = freshState();
    state.pass.converting = converting;
    state.pass.step = 1;
    CheckingListener listener(state, switches);
    PassResult result;
    try {
        mergeTracksIntoOne(song);
        readHeader(state.song, song);
        result.division = state.song.division;
        require(readTrackEvents(state.song, state.pass.converting, song, listener) ==
                TrackEnd::endOfTrack);
        require(listener.ended == converting);
    } catch (const Error& e) {
        result.error = e.what();
        require(!listener.ended);
    }
    require(song.position() <= song.bytes().size());
    result.notes = std::move(listener.notes);
    result.ended = listener.ended;
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const NoteSwitches switches{.drums = (data[0] & 1) == 0,
                                .drumsOnly = (data[0] & 2) != 0,
                                .takeover = (data[0] & 4) != 0};
    MidiFile song(std::vector<std::uint8_t>(data + 1, data + size));
    const PassResult analysis = readPass(song, false, switches);
    // The second pass reads what the first left in memory (the merged song
    // for format 1) and must see the same song.
    const PassResult conversion = readPass(song, true, switches);
    require(analysis.notes == conversion.notes);
    require(analysis.error == conversion.error);
    require(analysis.division == conversion.division);
    return 0;
}
