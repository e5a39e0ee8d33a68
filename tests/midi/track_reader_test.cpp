/*
 * Checks how a track's events turn into listener calls and changes to the song state. The fixture
 * wraps an event body in a format-0 song, writes and loads it, then reads the header and the
 * events while a listener records its calls as text. Note and tick tests compare that text;
 * controller, tempo and program tests look at the state. The state lives as long as the test, so a
 * value set before a read stays unless the read replaces it.
 */
#include "midi/track_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "midi/header_loader.h"
#include "state/conversion_state.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"
#include "support/recording_listener.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

using test::Bytes;
using ::testing::ElementsAreArray;

using test::kEndOfTrack;

class TrackReaderTest : public ::testing::Test {
protected:
    // Reads `body` as the only track of a format-0 song.
    std::vector<std::string> read(const Bytes& body, bool converting = true,
                                  test::RecordingListener* listener = nullptr) {
        return readFile(test::smf(0, 96, {body}), converting, listener);
    }
    // `listener` keeps the calls made before a failure.
    std::vector<std::string> readFile(const Bytes& file, bool converting = true,
                                      test::RecordingListener* listener = nullptr) {
        test::writeBytes("song.mid", file);
        MidiFile midi = MidiFile::load("song.mid");
        // There is no merge before this, so the song has to be of format 0. The header read puts
        // the position at the track chunk, where the event reader goes on.
        readHeader(state.song, midi);
        state.pass.converting = converting;
        state.pass.step = 1;
        test::RecordingListener own;
        // A failed read throws before the return, and calls recorded in own would be lost with it.
        test::RecordingListener& target = listener != nullptr ? *listener : own;
        readTrackEvents(state.song, state.pass.converting, midi, target);
        return target.calls;
    }

    test::ScratchDir dir;
    ConversionState state;
};

struct EventCase {
    const char* name;
    Bytes body;
    // One text for each call: "set" has key, channel and velocity, "clear" has key and channel,
    // "tick" has the elapsed ticks.
    std::vector<std::string> calls;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class TrackEvents : public TrackReaderTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(TrackEvents, CallsReceiversInOrder) {
    const EventCase& c = GetParam();
    EXPECT_THAT(read(test::cat({c.body, kEndOfTrack})), ElementsAreArray(c.calls));
}

// A zero delta makes no tick call. A data byte in the place of a status is read here as a note-on,
// even after a controller; its channel is the low four bits of the last status, so 0xB1 gives 1
// and 0xFF gives 15. After F7 the next byte is already a delta, while F0 has a length and skips
// that many bytes, even if they look like a note-on. The delta 88 80 80 80 00 is 8 << 28, the sign
// bit of a 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, TrackEvents,
    ::testing::Values(EventCase{"RunningStatusAfterNoteOn",
                                {0x00, 0x90, 0x3C, 0x40, 0x00, 0x3E, 0x40},
                                {"begin", "set 60 0 64", "set 62 0 64", "end"}},
                      EventCase{"RunningStatusAfterControllerIsANote",
                                {0x00, 0xB1, 0x07, 0x64, 0x00, 0x0A, 0x40},
                                {"begin", "set 10 1 64", "end"}},
                      EventCase{"DataByteBeforeAnyStatusIsChannel0",
                                {0x00, 0x3C, 0x40},
                                {"begin", "set 60 0 64", "end"}},
                      EventCase{"DataByteAfterMetaIsChannel15",
                                {0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x40},
                                {"begin", "set 60 15 64", "end"}},
                      EventCase{"NoteOnVelocity0Clears",
                                {0x00, 0x92, 0x3C, 0x00},
                                {"begin", "clear 60 2", "end"}},
                      EventCase{"NoteOffIgnoresVelocity",
                                {0x05, 0x83, 0x3C, 0x7F},
                                {"begin", "tick 5", "clear 60 3", "end"}},
                      EventCase{"StatusF7ReadsNothingMore",
                                {0x00, 0xF7, 0x03, 0x90, 0x3C, 0x40},
                                {"begin", "tick 3", "set 60 0 64", "end"}},
                      EventCase{"SysExOfLength0ReadsNoData",
                                {0x00, 0xF0, 0x00, 0x00, 0x90, 0x3C, 0x40},
                                {"begin", "set 60 0 64", "end"}},
                      EventCase{"SysExSkipsItsData",
                                {0x00, 0xF0, 0x02, 0x90, 0x3C, 0x01, 0x90, 0x3D, 0x40},
                                {"begin", "tick 1", "set 61 0 64", "end"}},
                      EventCase{"TextEventIsSkipped",
                                {0x00, 0xFF, 0x03, 0x02, 'h', 'i', 0x00, 0x90, 0x3C, 0x40},
                                {"begin", "set 60 0 64", "end"}},
                      EventCase{"NegativeDeltaElapsesNothing",
                                {0x88, 0x80, 0x80, 0x80, 0x00, 0x90, 0x3C, 0x40},
                                {"begin", "set 60 0 64", "end"}},
                      EventCase{"KeyAndChannelPressureAreSkipped",
                                {0x00, 0xA0, 0x3C, 0x40, 0x00, 0xD0, 0x10, 0x00, 0x90, 0x3C, 0x40},
                                {"begin", "set 60 0 64", "end"}}),
    test::CaseName{});

TEST_F(TrackReaderTest, EndOfTrackAfterDelta96MakesAllTicksInConversionOnly) {
    const Bytes body = {0x60, 0xFF, 0x2F, 0x00};
    EXPECT_THAT(read(body, true), ElementsAreArray({"begin", "tick 96", "end"}));
    EXPECT_TRUE(read(body, false).empty());
}

TEST_F(TrackReaderTest, ChunkTypeOtherThanMTrkIsReportedAndReadAnyway) {
    struct Case {
        Bytes type;
        const char* message;
    };
    // Control bytes come out as \x escapes, and bytes above ASCII as Windows-1251, where CF E5 F1
    // ED spells Песн.
    for (const Case& c : {Case{{'M', 'T', 'r', 'X'}, "message MTrX не то"},
                          Case{{0x00, 0x1B, 'r', 'k'}, "message \\x00\\x1brk не то"},
                          Case{{0xCF, 0xE5, 0xF1, 0xED}, "message Песн не то"}}) {
        Bytes file = test::smf(0, 96, {test::cat({{0x00, 0x90, 0x3C, 0x40}, kEndOfTrack})});
        // Overwrites the chunk type right after the 14-byte header; length and events stay as they
        // were, so the note is still read.
        std::copy(c.type.begin(), c.type.end(), file.begin() + 14);
        EXPECT_THAT(readFile(file), ElementsAreArray({"begin", c.message, "set 60 0 64", "end"}));
    }
}

TEST_F(TrackReaderTest, TrackWithoutEndOfTrackFailsBeforeSamplingFinishes) {
    test::RecordingListener listener;
    try {
        read({0x00, 0x90, 0x3C, 0x40}, true, &listener);
        FAIL() << "expected an I/O error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    // After the note the reader wants another delta and runs out of data, so there is no "end".
    EXPECT_THAT(listener.calls, ElementsAreArray({"begin", "set 60 0 64"}));
}

struct BendCase {
    std::uint8_t low, high;
    double bend;
};

// The two 7-bit halves form a number centred on 8192: 0x40 << 7 gives 0, and 7F 7F is 16383, which
// gives 8191 / 8192, just short of 1. Dividing by a power of two is exact in a double, so plain
// equality works.
TEST_F(TrackReaderTest, PitchBendScalesToPlusMinusOne) {
    for (const BendCase& c : {BendCase{.low = 0x00, .high = 0x40, .bend = 0.0},
                              BendCase{.low = 0x00, .high = 0x00, .bend = -1.0},
                              BendCase{.low = 0x7F, .high = 0x7F, .bend = 8191.0 / 8192.0}}) {
        read(test::cat({{0x00, 0xE3, c.low, c.high}, kEndOfTrack}));
        EXPECT_EQ(state.song.bend[3], c.bend);
    }
}

struct RangeCase {
    const char* name;
    Bytes controllers;  // events on channel 0, starting from a range of 2.0
    double range;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class BendRange : public TrackReaderTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(BendRange, FollowsDataEntryForRpnZero) {
    // The read must not reset this, as the cases that change nothing expect the 2.0 back.
    state.song.bendrange.fill(2.0);
    read(test::cat({GetParam().controllers, kEndOfTrack}));
    EXPECT_DOUBLE_EQ(state.song.bendrange[0], GetParam().range);
}

// Controllers 101 and 100 choose the parameter, 6 sets whole semitones and 38 hundredths: 12 and
// 50 give 12.5. Each replaces only its own part, so 2.0 becomes 2.25 and then 3.25. Data entry
// acts on the range even before a parameter is chosen, but not after a nonzero one.
INSTANTIATE_TEST_SUITE_P(
    Controllers, BendRange,
    ::testing::Values(
        RangeCase{"SemitonesAndCents",
                  {0x00, 0xB0, 101, 0, 0x00, 0xB0, 100, 0, 0x00, 0xB0, 6, 12, 0x00, 0xB0, 38, 50},
                  12.5},
        RangeCase{"DataEntryWithoutRpnStillApplies", {0x00, 0xB0, 6, 7}, 7.0},
        RangeCase{"OtherRpnChangesNothing",
                  {0x00, 0xB0, 101, 127, 0x00, 0xB0, 100, 127, 0x00, 0xB0, 6, 12},
                  2.0},
        RangeCase{
            "RpnLsbTwiceAdds", {0x00, 0xB0, 100, 1, 0x00, 0xB0, 100, 1, 0x00, 0xB0, 6, 12}, 2.0},
        RangeCase{"CentsKeepWholeSemitones", {0x00, 0xB0, 38, 25, 0x00, 0xB0, 6, 3}, 3.25}),
    test::CaseName{});

TEST_F(TrackReaderTest, TempoEventSetsSecondsPerBarAndMicroseconds) {
    // Not the default a song starts from, so the event is seen to set it.
    read(test::cat({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}, kEndOfTrack}));
    // 0x0F4240 is 1000000 microseconds per quarter note, so four quarters last 4 seconds.
    EXPECT_EQ(state.song.tempo, 4.0);
    EXPECT_EQ(state.song.tempoMicros, 1000000u);
}

// Each delta at the tempo it falls under, the one before End of Track
// included; a second read into the same state times the song afresh.
TEST_F(TrackReaderTest, TimesTheSongByEveryTempoItSets) {
    const Bytes body = test::cat({test::tempoEvent(600000),
                                  {0x60, 0xFF, 0x51, 0x03, 0x12, 0x7F, 0x49},  // 1212233 after 96
                                  {0x30, 0xFF, 0x2F, 0x00}});  // End of Track after 48
    // Totals carried over from the first round would give 288 ticks in the second. The counter
    // hides the method of the same name, hence this->read.
    for (int read = 0; read < 2; ++read) {
        this->read(body, false);
        EXPECT_EQ(state.song.ticksRead, 144);
        // Ticks times microseconds, 57600000 + 58187184 = 115787184, not divided by the 96 ticks
        // of a quarter, so the total stays a whole number.
        EXPECT_EQ(state.song.tempoTicksRead, 96 * 600000 + 48 * 1212233);
    }
}

TEST_F(TrackReaderTest, ProgramChangeSetsTheChannelsInstrument) {
    read(test::cat({{0x00, 0xC5, 33}, kEndOfTrack}));
    // The channel is the low four bits of 0xC5.
    EXPECT_EQ(state.song.programs[5], 33);
}

struct PhaseCase {
    std::int32_t step;
    int offsetPercent;  // of the step
    std::int32_t phase;
};

// The offset is step * percent / 100, so 2.5 goes to 2 but 3.5 to 4. Rounding can reach the step
// itself, as 9.9 does for step 10, and the result is then held at step - 1, here 9. A step of 0
// has no such value below it and gives 0.
TEST(PhaseFor, RoundsHalfToEvenAndStaysBelowTheStep) {
    for (const PhaseCase& c : {PhaseCase{.step = 16, .offsetPercent = 50, .phase = 8},
                               PhaseCase{.step = 5, .offsetPercent = 50, .phase = 2},
                               PhaseCase{.step = 7, .offsetPercent = 50, .phase = 4},
                               PhaseCase{.step = 3, .offsetPercent = 50, .phase = 2},
                               PhaseCase{.step = 1, .offsetPercent = 51, .phase = 0},
                               PhaseCase{.step = 10, .offsetPercent = 99, .phase = 9},
                               PhaseCase{.step = 40, .offsetPercent = 99, .phase = 39},
                               PhaseCase{.step = 96, .offsetPercent = 0, .phase = 0},
                               PhaseCase{.step = 0, .offsetPercent = 50, .phase = 0}}) {
        EXPECT_EQ(phaseFor(c.step, c.offsetPercent), c.phase)
            << c.step << " at " << c.offsetPercent;
    }
}

}  // namespace
}  // namespace chirpomat
