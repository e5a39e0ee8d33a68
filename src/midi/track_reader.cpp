#include "midi/track_reader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "state/cp1251.h"
#include "state/errors.h"
#include "state/exact_math.h"

namespace chirpomat {
namespace {

constexpr int kRpnMsb = 101;
constexpr int kRpnLsb = 100;
constexpr int kDataEntryMsb = 6;
constexpr int kDataEntryLsb = 38;
constexpr int kMetaEndOfTrack = 0x2F;
constexpr int kMetaTempo = 0x51;

// Delta times and lengths are 32-bit signed: a value with the top bit set is
// negative, so it elapses no ticks and skips no bytes.
std::int32_t readVariableLength(MidiFile& midi) {
    std::uint32_t value = 0;
    std::uint8_t b = 0;
    do {
        b = midi.geti();
        value = value * 128 + (b & 127);
    } while (b >= 128);
    return static_cast<std::int32_t>(value);
}

class EventReader {
public:
    EventReader(SongState& song, MidiFile& midi, TrackListener& listener)
        : song_(song), midi_(midi), listener_(listener) {}

    void handle(std::uint8_t s) {
        if (s < 0x80) {
            // A data byte where a status may stand is a note, whatever the
            // last status was.
            noteOn(s, lastStatus_ & 15, midi_.geti());
            return;
        }
        const int ch = s & 15;
        switch (s & 0xF0) {
            case 0x80: {
                const int note = midi_.geti();
                midi_.geti();
                listener_.clearnote(note, ch);
                return;
            }
            case 0x90: {
                const int note = midi_.geti();
                noteOn(note, ch, midi_.geti());
                return;
            }
            case 0xA0:
                midi_.geti();
                midi_.geti();
                return;
            case 0xB0: {
                const int c = midi_.geti();
                controller(c, midi_.geti(), ch);
                return;
            }
            case 0xC0:
                song_.programs[ch] = midi_.geti();
                return;
            case 0xD0:
                midi_.geti();
                return;
            case 0xE0: {
                const int l = midi_.geti();
                const int h = midi_.geti();
                song_.bend[ch] = static_cast<double>(h * 128 + l - 8192) / 8192.0;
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
    void noteOn(int note, int ch, int velocity) {
        if (velocity != 0) {
            listener_.setnote(note, ch, velocity);
        } else {
            listener_.clearnote(note, ch);
        }
    }

    void controller(int c, int v, int ch) {
        double& range = song_.bendrange[ch];
        switch (c) {
            case kRpnMsb:
                rpn_ = v * 128;
                break;
            case kRpnLsb:
                rpn_ += v;
                break;
            case kDataEntryMsb:
                if (rpn_ == 0) range = (range - std::trunc(range)) + v;
                break;
            case kDataEntryLsb:
                if (rpn_ == 0) range = std::trunc(range) + v / 100.0;
                break;
            default:
                break;
        }
    }

    void system(std::uint8_t s) {
        if (s == 0xF0) {
            const std::int32_t n = readVariableLength(midi_);
            if (n > 0) midi_.skip(static_cast<std::uint64_t>(n));
        } else if (s == 0xFF) {
            meta();
        }
        // 0xF1 to 0xFE carry nothing: the next byte is the next delta time.
    }

    void meta() {
        const int type = midi_.geti();
        if (type == kMetaEndOfTrack) endOfTrack_ = true;
        const int length = midi_.geti();
        if (type >= 1 && type <= 7) {
            for (int i = 0; i < length; ++i) midi_.get();
        } else if (type == kMetaTempo) {
            const std::uint32_t b1 = midi_.geti();
            const std::uint32_t b2 = midi_.geti();
            const std::uint32_t b3 = midi_.geti();
            song_.tempoMicros = b1 * 65536 + b2 * 256 + b3;
            song_.tempo = song_.tempoMicros / 250000.0;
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

std::int32_t phaseFor(std::int32_t shag, int sliderPosition) {
    if (shag <= 0) return 0;
    const auto rounded = roundHalfEven(std::int64_t{shag} * sliderPosition, 100);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(rounded, 0, shag - 1));
}

TrackEnd dotrack(ConversionState& state, MidiFile& midi, TrackListener& listener) {
    const bool converting = state.pass.converting;
    if (converting) listener.beginout();

    std::string type;
    for (int i = 0; i < 4; ++i) type.push_back(midi.get());
    if (type != "MTrk") listener.showMessage(escapeUnprintable(cp1251ToUtf8(type)) + " не то");
    for (int i = 0; i < 4; ++i) midi.geti();

    EventReader reader(state.song, midi, listener);
    // The event after the ticks that reach the bar limit is still read, as
    // it always was; only then does the pass stop.
    bool barLimitReached = false;
    do {
        const std::int32_t delta = readVariableLength(midi);
        if (delta > 0 && converting &&
            listener.dotick(static_cast<std::uint32_t>(delta)) == PassProgress::barLimitReached) {
            barLimitReached = true;
        }
        const std::uint8_t s = midi.geti();
        if (s >= 0x80) reader.setLastStatus(s);
        reader.handle(s);
    } while (!reader.atEndOfTrack() && !barLimitReached);

    if (converting) listener.endout();
    return reader.atEndOfTrack() ? TrackEnd::endOfTrack : TrackEnd::barLimit;
}

}  // namespace chirpomat
