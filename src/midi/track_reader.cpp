#include "midi/track_reader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/cp1251.h"
#include "base/errors.h"
#include "base/exact_math.h"
#include "base/translation.h"
#include "midi/message_layout.h"

namespace chirpomat {
namespace {

// Delta times and lengths are 32-bit signed: a value with the top bit set is
// negative, so it elapses no ticks and skips no bytes. The file's end inside
// a number ends the reading with "Read beyond end of file".
std::int32_t readSignedLength(MidiFile& midi) {
    const auto value =
        readVariableLength([&midi]() -> std::optional<std::uint8_t> { return midi.readByte(); });
    return static_cast<std::int32_t>(*value);
}

class EventReader {
public:
    EventReader(SongState& song, MidiFile& midi, TrackListener& listener)
        : song_(song), midi_(midi), listener_(listener) {}

    void handle(std::uint8_t s) {
        if (!isStatus(s)) {
            // A data byte where a status may stand is a note, whatever the
            // last status was.
            noteOn(s, channelOf(lastStatus_), midi_.readByte());
            return;
        }
        const int ch = channelOf(s);
        switch (messageKind(s)) {
            case kNoteOffStatus: {
                const int note = midi_.readByte();
                midi_.readByte();
                listener_.releaseNote(note, ch);
                return;
            }
            case kNoteOnStatus: {
                const int note = midi_.readByte();
                noteOn(note, ch, midi_.readByte());
                return;
            }
            case kKeyPressureStatus:
            case kChannelPressureStatus:
                skipData(dataLength(s));
                return;
            case kControlChangeStatus: {
                const int c = midi_.readByte();
                controller(c, midi_.readByte(), ch);
                return;
            }
            case kProgramChangeStatus:
                song_.programs[ch] = midi_.readByte();
                return;
            case kPitchBendStatus: {
                const int l = midi_.readByte();
                const int h = midi_.readByte();
                song_.bend[ch] =
                    static_cast<double>(h * 128 + l - kPitchBendCentre) / kPitchBendCentre;
                return;
            }
            default:
                system(s);
                return;
        }
    }

    void setLastStatus(std::uint8_t s) { lastStatus_ = s; }
    // Whether the End-of-Track event has been read.
    bool atEndOfTrack() const { return endOfTrack_; }

private:
    void skipData(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) midi_.readByte();
    }

    void noteOn(int note, int ch, int velocity) {
        if (velocity != 0) {
            listener_.startNote(note, ch, velocity);
        } else {
            listener_.releaseNote(note, ch);
        }
    }

    void controller(int c, int v, int ch) {
        double& range = song_.bendrange[ch];
        switch (c) {
            case kRpnMsbController:
                rpn_ = v * 128;
                break;
            case kRpnLsbController:
                rpn_ += v;
                break;
            case kDataEntryMsbController:
                if (rpn_ == 0) range = (range - std::trunc(range)) + v;
                break;
            case kDataEntryLsbController:
                if (rpn_ == 0) range = std::trunc(range) + v / 100.0;
                break;
            default:
                break;
        }
    }

    void system(std::uint8_t s) {
        if (s == kSysExStatus) {
            const std::int32_t n = readSignedLength(midi_);
            if (n > 0) midi_.skip(static_cast<std::uint64_t>(n));
        } else if (s == kMetaStatus) {
            meta();
        }
        // Every other system byte, 0xF7 included, is read as carrying
        // nothing: the next byte is the next delta time.
    }

    void meta() {
        const int type = midi_.readByte();
        if (type == kMetaEndOfTrack) endOfTrack_ = true;
        // The length is read as one byte, not as a variable-length number, so
        // that a song converts exactly as it always has: a text longer than
        // 127 bytes, whose length takes two bytes, is misread the same way.
        // The merge writes every meta event it keeps with a one-byte length,
        // so a format-1 song never meets the difference.
        const int length = midi_.readByte();
        if (type >= kMetaFirstText && type <= kMetaLastText) {
            for (int i = 0; i < length; ++i) midi_.readChar();
        } else if (type == kMetaTempo) {
            // Three bytes, whatever the stated length: that is what a tempo
            // holds, and the merge keeps exactly those three, so the bytes
            // after a longer one are read as events, as they always were.
            const std::uint32_t b1 = midi_.readByte();
            const std::uint32_t b2 = midi_.readByte();
            const std::uint32_t b3 = midi_.readByte();
            song_.setTempo(b1 * 65536 + b2 * 256 + b3);
        } else {
            midi_.skip(static_cast<std::uint64_t>(length));
        }
    }

    SongState& song_;
    MidiFile& midi_;
    TrackListener& listener_;
    std::uint8_t lastStatus_ = 0;
    int rpn_ = 0;
    bool endOfTrack_ = false;
};

}  // namespace

std::int32_t phaseFor(std::int32_t step, int offsetPercent) {
    if (step <= 0) return 0;
    const auto rounded = roundHalfEven(std::int64_t{step} * offsetPercent, 100);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rounded, 0, step - 1));
}

TrackEnd readTrackEvents(SongState& song, bool converting, MidiFile& midi,
                         TrackListener& listener) {
    if (converting) listener.beginSampling();

    std::string type;
    for (int i = 0; i < 4; ++i) type.push_back(midi.readChar());
    if (type != "MTrk")
        listener.showMessage(trFormat("{} не то", {escapeUnprintable(cp1251ToUtf8(type))}));
    for (int i = 0; i < 4; ++i) midi.readByte();

    EventReader reader(song, midi, listener);
    // The event after the ticks that reach the bar limit is still read, as
    // it always was; only then does the pass stop.
    bool barLimitReached = false;
    do {
        const std::int32_t delta = readSignedLength(midi);
        song.elapse(delta);
        if (delta > 0 && converting &&
            listener.advanceTicks(static_cast<std::uint32_t>(delta)) ==
                PassProgress::barLimitReached) {
            barLimitReached = true;
        }
        const std::uint8_t s = midi.readByte();
        if (isStatus(s)) reader.setLastStatus(s);
        reader.handle(s);
    } while (!reader.atEndOfTrack() && !barLimitReached);

    if (converting) listener.finishSampling();
    return reader.atEndOfTrack() ? TrackEnd::endOfTrack : TrackEnd::barLimit;
}

}  // namespace chirpomat
