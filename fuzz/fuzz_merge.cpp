// The format-1 merge, in memory. Writes no files.
//
// Input: the first byte chooses the mode.
//   even: the rest is taken as a file. Whenever the merge accepts it, the
//         result must be a format-0 song of one track that the track reader
//         reads to its End-of-Track, and merging it again must change nothing.
//   odd:  the rest describes a multi-track song, which the target writes as a
//         format-1 file with running status, sysex and meta events between
//         the notes. The merged song must read back to exactly the note
//         events of the description, ordered by tick and, at equal ticks, by
//         track and then by their place in the track, with the same ticks.
//
// A description is a list of events of three bytes each, d k v:
//   d  delta: d & 0x3F ticks, times 1000 when d & 0x40; d & 0x80 ends the
//      track after this event (the next event starts the next track)
//   k  the kind in k & 7: 0-2 note on, 3 note off, 4 note on of velocity 0,
//      5 controller, 6 sysex, 7 meta (text or tempo); k >> 3 the channel
//      (and k & 0x80 asks for running status where the status repeats)
//   v  the note, velocity or value (v & 0x7F)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "base/errors.h"
#include "checks.h"
#include "midi/format1_converter.h"
#include "midi/header_loader.h"
#include "midi/track_reader.h"
#include "state/conversion_state.h"
#include "support/midi_bytes.h"

namespace {

using namespace chirpomat;
using fuzz::require;
using test::Bytes;

// The note calls of the conversion pass with the tick each falls on.
class TimedNotes final : public TrackListener {
public:
    struct Note {
        std::uint64_t tick;
        bool on;
        int note, channel, velocity;
        bool operator==(const Note&) const = default;
    };

    void beginSampling() override {}
    PassProgress advanceTicks(std::uint32_t ticks) override {
        tick_ += ticks;
        return PassProgress::readOn;
    }
    void startNote(int note, int channel, int velocity) override {
        notes.push_back(
            {.tick = tick_, .on = true, .note = note, .channel = channel, .velocity = velocity});
    }
    void releaseNote(int note, int channel) override {
        notes.push_back(
            {.tick = tick_, .on = false, .note = note, .channel = channel, .velocity = 0});
    }
    void finishSampling() override { ended = true; }
    void showMessage(std::string_view) override { require(false); }

    std::vector<Note> notes;
    bool ended = false;

private:
    std::uint64_t tick_ = 0;
};

TimedNotes readBack(const Bytes& merged) {
    require(merged.size() >= 22);
    require(merged[8] == 0 && merged[9] == 0 && merged[10] == 0 && merged[11] == 1);
    // Built once: the reader needs none of the instrument table it holds.
    static ConversionState state;
    state.pass.converting = true;
    state.pass.step = 1;
    state.song.bendrange.fill(2.0);
    MidiFile song(merged);
    TimedNotes listener;
    readHeader(state.song, song);
    require(readTrackEvents(state.song, state.pass.converting, song, listener) ==
            TrackEnd::endOfTrack);
    require(listener.ended);
    require(song.position() == merged.size());
    return listener;
}

void checkRawFile(std::span<const std::uint8_t> file) {
    Bytes merged;
    try {
        merged = mergeToFormat0(file);
    } catch (const Error&) {
        return;
    }
    readBack(merged);
    require(mergeToFormat0(merged) == merged);
}

struct Expected {
    std::uint64_t tick;
    std::size_t track, order;
    TimedNotes::Note note;
};

void checkDescribedSong(std::span<const std::uint8_t> description) {
    std::vector<Bytes> tracks(1);
    tracks.back().reserve(description.size() * 3);
    std::vector<Expected> expected;
    expected.reserve(description.size() / 3);
    std::uint64_t tick = 0;
    int running = -1;
    for (std::size_t i = 0; i + 3 <= description.size(); i += 3) {
        const std::uint8_t d = description[i], k = description[i + 1];
        const int v = description[i + 2] & 0x7F;
        Bytes& track = tracks.back();
        const std::uint32_t delta = (d & 0x3Fu) * ((d & 0x40) != 0 ? 1000u : 1u);
        tick += delta;
        test::appendVlq(track, delta);
        const int channel = (k >> 3) & 15;
        const int kind = k & 7;
        const auto channelMessage = [&](int status, std::initializer_list<int> data) {
            if (status != running || (k & 0x80) == 0)
                track.push_back(static_cast<std::uint8_t>(status));
            running = status;
            for (const int b : data) track.push_back(static_cast<std::uint8_t>(b));
        };
        const auto expect = [&](bool on, int note, int velocity) {
            expected.push_back(
                {tick, tracks.size() - 1, expected.size(), {tick, on, note, channel, velocity}});
        };
        switch (kind) {
            case 0:
            case 1:
            case 2:
                channelMessage(0x90 | channel, {v, kind + 1});
                expect(true, v, kind + 1);
                break;
            case 3:
                channelMessage(0x80 | channel, {v, 64});
                expect(false, v, 0);
                break;
            case 4:
                channelMessage(0x90 | channel, {v, 0});
                expect(false, v, 0);
                break;
            case 5:
                channelMessage(0xB0 | channel, {v == 100 || v == 101 ? 7 : v, 0});
                break;
            case 6:  // sysex does not break running status
                track.push_back(0xF0);
                test::appendVlq(track, 3);
                track.insert(track.end(), {0x7E, static_cast<std::uint8_t>(v), 0xF7});
                break;
            default:  // a tempo or a text; neither breaks running status
                if ((v & 1) != 0) {
                    track.insert(track.end(),
                                 {0xFF, 0x51, 0x03, 0x07, 0xA1, static_cast<std::uint8_t>(v)});
                } else {
                    track.insert(track.end(), {0xFF, 0x01, 0x02, 'h', 'i'});
                }
                break;
        }
        if ((d & 0x80) != 0) {
            track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
            tracks.emplace_back();
            tick = 0;
            running = -1;
        }
    }
    tracks.back().insert(tracks.back().end(), {0x00, 0xFF, 0x2F, 0x00});

    const Bytes file = test::smf(1, 96, tracks);

    std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
        if (a.tick != b.tick) return a.tick < b.tick;
        if (a.track != b.track) return a.track < b.track;
        return a.order < b.order;
    });
    const TimedNotes read = readBack(mergeToFormat0(file));
    require(read.notes.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) require(read.notes[i] == expected[i].note);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        checkRawFile(rest);
    } else {
        checkDescribedSong(rest);
    }
    return 0;
}
