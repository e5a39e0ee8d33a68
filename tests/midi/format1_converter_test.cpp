/*
 * Checks mergeToFormat0, which turns a MIDI file of several tracks into one with a single track.
 * Most tests build a small file from byte lists, merge it and compare the whole result, written as
 * hex, with the expected file. They cover the order of events, running status, dropped events, the
 * end of the song, odd chunks and files cut short. The last test merges a real song and compares
 * input and output through survey, a reader written here that shares no code with the merger.
 */
#include "midi/format1_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

using test::ascii;
using test::bigEndian;
using test::Bytes;
using test::cat;
using test::chunk;

// 0x01E0 is 480 ticks to a quarter note.
const Bytes kDivision = {0x01, 0xE0};
// The End-of-Track meta event without its delta, which each case gives.
const Bytes kEndOfTrackEvent = {0xFF, 0x2F, 0x00};

// A format-1 file with one MTrk chunk per entry of `tracks`.
Bytes format1(std::initializer_list<Bytes> tracks, const Bytes& division = kDivision) {
    // The header's data is the format, 1, then the number of tracks and the division, two bytes
    // each. The count is written into the low byte alone, so a list may hold at most 255 tracks.
    Bytes out = chunk(
        "MThd", cat({{0x00, 0x01, 0x00, static_cast<std::uint8_t>(tracks.size())}, division}));
    for (const Bytes& t : tracks) out = cat({out, chunk("MTrk", t)});
    return out;
}

// Files are compared as hex text, so a failure shows where they part.
std::string hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        // High half first, so 0x3C becomes "3C".
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

// What the merger should write for a merged track body.
std::string format0(const Bytes& body, const Bytes& division = kDivision) {
    // The merged header says format 0 and one track whatever the input held; the division alone is
    // carried over.
    return hex(
        cat({chunk("MThd", cat({{0x00, 0x00, 0x00, 0x01}, division})), chunk("MTrk", body)}));
}

std::string merge(const Bytes& smf) { return hex(mergeToFormat0(smf)); }

TEST(Format1Merge, InterleavesTracksByAbsoluteTick) {
    // Delta times are stored seven bits to a byte, the top bit meaning that more follow: 0x81 0x48
    // is 1 * 128 + 72 = 200, which takes the melody from tick 100 to 300.
    const Bytes melody = {0x00, 0x90, 0x3C, 0x40,        // tick 0
                          0x64, 0x80, 0x3C, 0x00,        // tick 100
                          0x81, 0x48, 0x90, 0x3E, 0x40,  // tick 300
                          0x00, 0xFF, 0x2F, 0x00};
    const Bytes bass = {0x32, 0x91, 0x24, 0x50,        // tick 50
                        0x81, 0x00, 0x81, 0x24, 0x00,  // tick 178
                        0x00, 0xFF, 0x2F, 0x00};
    // Each delta is counted anew from the previous merged event, whichever track it came from: 100
    // - 50 = 0x32, 178 - 100 = 0x4E, 300 - 178 = 0x7A. The two End-of-Track events become one at
    // the later tick.
    const Bytes expected = {0x00, 0x90, 0x3C, 0x40,  //
                            0x32, 0x91, 0x24, 0x50,  // 50
                            0x32, 0x80, 0x3C, 0x00,  // 100
                            0x4E, 0x81, 0x24, 0x00,  // 178
                            0x7A, 0x90, 0x3E, 0x40,  // 300
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(merge(format1({melody, bass})), format0(expected));
}

TEST(Format1Merge, EqualTicksGoByTrackThenByOrderWithinTrack) {
    // The later tracks reach tick 10 in fewer events, which a merge keyed on
    // anything but (tick, track, position) would let them jump ahead.
    const Bytes first = {0x05, 0x90, 0x01, 0x01, 0x05, 0x90, 0x02, 0x02, 0x00, 0x90, 0x03, 0x03};
    // 0x0A brings this track to tick 10 at once, where the first track arrives by 5 + 5.
    const Bytes second = {0x0A, 0x91, 0x04, 0x04, 0x00, 0x91, 0x05, 0x05};
    const Bytes third = {0x0A, 0x92, 0x06, 0x06};
    const Bytes expected = {0x05, 0x90, 0x01, 0x01,  //
                            0x05, 0x90, 0x02, 0x02,  //
                            0x00, 0x90, 0x03, 0x03,  //
                            0x00, 0x91, 0x04, 0x04,  //
                            0x00, 0x91, 0x05, 0x05,  //
                            0x00, 0x92, 0x06, 0x06,  //
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(merge(format1({first, second, third})), format0(expected));
}

TEST(Format1Merge, ManySimultaneousEventsKeepTheirOrder) {
    // Enough events at one tick that a sort which is not stable shows it;
    // the note number says which track and place each one came from.
    std::vector<Bytes> tracks(3);
    Bytes expected;
    for (std::uint8_t t = 0; t < 3; ++t) {
        for (std::uint8_t i = 0; i < 12; ++i) {
            // Notes run from 0 to 35 in the order expected: twelve of track 0, then twelve of
            // track 1, then twelve of track 2.
            const Bytes event = {0x00, static_cast<std::uint8_t>(0x90 + t),
                                 static_cast<std::uint8_t>(t * 12 + i), 0x40};
            tracks[t] = cat({tracks[t], event});
            expected = cat({expected, event});
        }
    }
    expected = cat({expected, {0x00}, kEndOfTrackEvent});
    EXPECT_EQ(merge(format1({tracks[0], tracks[1], tracks[2]})), format0(expected));
}

TEST(Format1Merge, ExpandsRunningStatus) {
    const Bytes track = {0x00, 0x90, 0x3C, 0x40,        // explicit note-on
                         0x00, 0x3E, 0x40,              // running note-on
                         0x00, 0xFF, 0x01, 0x01, 0x41,  // a text event does not end the run
                         0x00, 0xF0, 0x02, 0x7E, 0xF7,  // nor does a sysex
                         0x00, 0x40, 0x40,              // still a note-on
                         0x00, 0xC1, 0x05,              // program change takes one data byte
                         0x00, 0x06,                    //   also in running status
                         0x00, 0xD1, 0x20, 0x00, 0x21,  // channel pressure likewise
                         0x00, 0xE2, 0x00, 0x40, 0x00, 0x00, 0x7F,  // pitch bend takes two
                         0x00, 0xFF, 0x2F, 0x00};
    // In the output each event carries its own status byte, and the text and sysex events are
    // gone.
    const Bytes expected = {0x00, 0x90, 0x3C, 0x40, 0x00, 0x90, 0x3E, 0x40, 0x00, 0x90, 0x40, 0x40,
                            0x00, 0xC1, 0x05, 0x00, 0xC1, 0x06, 0x00, 0xD1, 0x20, 0x00, 0xD1, 0x21,
                            0x00, 0xE2, 0x00, 0x40, 0x00, 0xE2, 0x00, 0x7F, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(merge(format1({track})), format0(expected));
}

TEST(Format1Merge, DataByteBeforeAnyStatusIsSkippedButItsDeltaCounts) {
    // The stray 0x3C is skipped as a single byte, so the next byte, 0x05, is read as a delta. The
    // note then falls at 10 + 5 = 15, or 0x0F.
    const Bytes track = {0x0A, 0x3C, 0x05, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes expected = {0x0F, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(merge(format1({track})), format0(expected));
}

TEST(Format1Merge, KeepsTempoChangesInPlace) {
    const Bytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
                             0x60, 0xFF, 0x51, 0x03, 0x05, 0x16, 0x15,  // tick 96
                             0x00, 0xFF, 0x2F, 0x00};
    const Bytes notes = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    // At tick 96 the tempo change comes before the note-off because its track is the earlier one.
    const Bytes expected = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
                            0x00, 0x90, 0x3C, 0x40,                    //
                            0x60, 0xFF, 0x51, 0x03, 0x05, 0x16, 0x15,  //
                            0x00, 0x80, 0x3C, 0x00,                    //
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(merge(format1({conductor, notes})), format0(expected));
}

// The song reader takes a tempo as three bytes; a merged tempo of any other
// length would make it misread the events after it.
TEST(Format1Merge, KeepsATempoAsTheThreeBytesTheReaderTakes) {
    const Bytes conductor = {0x00, 0xFF, 0x51, 0x05, 0x07, 0xA1, 0x20, 0x7F, 0x7F,  //
                             0x10, 0xFF, 0x51, 0x02, 0x05, 0x16,                    // too short
                             0x00, 0xFF, 0x2F, 0x00};
    const Bytes notes = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    // The five-byte tempo keeps its first three bytes and the two-byte one is dropped. Dropping it
    // moves nothing, as its tick 16 lies before the note-off at 96.
    const Bytes expected = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
                            0x00, 0x90, 0x3C, 0x40,                    //
                            0x60, 0x80, 0x3C, 0x00,                    //
                            0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(merge(format1({conductor, notes})), format0(expected));
}

struct DroppedEvent {
    const char* name;
    Bytes bytes;
};

void PrintTo(const DroppedEvent& c, std::ostream* os) { *os << c.name; }

class Format1MergeDrops : public testing::TestWithParam<DroppedEvent> {};

// Each dropped event sits between two notes: a wrong idea of its length
// misreads the note after it, and losing its delta moves that note.
TEST_P(Format1MergeDrops, EventButKeepsItsTime) {
    // The delta of 0x0A belongs to the event under test and the 0x05 to the note-off after it, so
    // once the event is gone the note-off has to carry 0x0F.
    const Bytes track = cat({{0x00, 0x90, 0x3C, 0x40, 0x0A},
                             GetParam().bytes,
                             {0x05, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00}});
    const Bytes expected = {0x00, 0x90, 0x3C, 0x40, 0x0F, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(merge(format1({track})), format0(expected));
}

// Among the system messages without a length byte, F1 and F3 have one data byte, F2 has two, and
// F6, F8 and FE have none. The long sysex has a length of two bytes, 0x81 0x00 = 128, and is
// filled with 0x90, which would read as note-ons if the length were taken as one byte.
INSTANTIATE_TEST_SUITE_P(
    Events, Format1MergeDrops,
    testing::Values(DroppedEvent{"Sysex", {0xF0, 0x03, 0x7E, 0x7F, 0xF7}},
                    DroppedEvent{"SysexContinuation", {0xF7, 0x01, 0x90}},
                    DroppedEvent{"LongSysex", cat({{0xF0, 0x81, 0x00}, Bytes(128, 0x90)})},
                    DroppedEvent{"TrackName", {0xFF, 0x03, 0x04, 'B', 'a', 's', 's'}},
                    DroppedEvent{"TimeSignature", {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}},
                    DroppedEvent{"SequencerData", {0xFF, 0x7F, 0x02, 0x00, 0x41}},
                    DroppedEvent{"EmptyMeta", {0xFF, 0x06, 0x00}},
                    DroppedEvent{"TimeCodeQuarterFrame", {0xF1, 0x10}},
                    DroppedEvent{"SongPosition", {0xF2, 0x01, 0x02}},
                    DroppedEvent{"SongSelect", {0xF3, 0x03}}, DroppedEvent{"TuneRequest", {0xF6}},
                    DroppedEvent{"TimingClock", {0xF8}}, DroppedEvent{"ActiveSensing", {0xFE}}),
    test::CaseName{});

TEST(Format1Merge, EndsAtTheLatestTrackEnd) {
    // 0x83 0x74 is 3 * 128 + 116 = 500, long after the notes' own end at tick 120. The merged
    // End-of-Track makes up the 400 ticks left after the note-off at 100, written 0x83 0x10.
    const Bytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1,
                             0x20, 0x83, 0x74, 0xFF, 0x2F, 0x00};
    const Bytes notes = {0x00, 0x90, 0x3C, 0x40, 0x64, 0x80, 0x3C, 0x00, 0x14, 0xFF, 0x2F, 0x00};
    const Bytes expected = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  //
                            0x00, 0x90, 0x3C, 0x40,                    //
                            0x64, 0x80, 0x3C, 0x00,                    // tick 100
                            0x83, 0x10, 0xFF, 0x2F, 0x00};             // tick 500
    EXPECT_EQ(merge(format1({conductor, notes})), format0(expected));
}

// One input track and the body of the merged track it should give.
struct TrackEnd {
    const char* name;
    Bytes track;
    Bytes expected;
};

void PrintTo(const TrackEnd& c, std::ostream* os) { *os << c.name; }

class Format1MergeTrackEnd : public testing::TestWithParam<TrackEnd> {};

TEST_P(Format1MergeTrackEnd, EndsTheMergedSong) {
    EXPECT_EQ(merge(format1({GetParam().track})), format0(GetParam().expected));
}

const Bytes kNoteOn = {0x00, 0x90, 0x3C, 0x40};
// 0x20 is a delta, so this falls at tick 32 only when it follows an event at tick 0, as it does
// after kNoteOn.
const Bytes kNoteOffAt32 = {0x20, 0x80, 0x3C, 0x00};

// The song ends at the last event that is whole. A dropped text event still moves the end to its
// tick, 32, but an event cut off by the end of its chunk does not: its delta of 0x40 is lost with
// it, and the end stays at 32 rather than 96. An End-of-Track that is present ends the track
// there, whatever follows it in the chunk.
INSTANTIATE_TEST_SUITE_P(
    Cases, Format1MergeTrackEnd,
    testing::Values(
        TrackEnd{"NoEndOfTrack", cat({kNoteOn, kNoteOffAt32}),
                 cat({kNoteOn, kNoteOffAt32, {0x00}, kEndOfTrackEvent})},
        TrackEnd{"DroppedEventStillEndsLater", cat({kNoteOn, {0x20, 0xFF, 0x01, 0x01, 'x'}}),
                 cat({kNoteOn, {0x20}, kEndOfTrackEvent})},
        TrackEnd{"CutOffChannelMessage", cat({kNoteOn, kNoteOffAt32, {0x40, 0x90, 0x3E}}),
                 cat({kNoteOn, kNoteOffAt32, {0x00}, kEndOfTrackEvent})},
        TrackEnd{"CutOffDelta", cat({kNoteOn, kNoteOffAt32, {0x81}}),
                 cat({kNoteOn, kNoteOffAt32, {0x00}, kEndOfTrackEvent})},
        TrackEnd{"CutOffRunningStatus", cat({kNoteOn, kNoteOffAt32, {0x40, 0x3E}}),
                 cat({kNoteOn, kNoteOffAt32, {0x00}, kEndOfTrackEvent})},
        TrackEnd{"SysexLongerThanChunk", cat({kNoteOn, kNoteOffAt32, {0x40, 0xF0, 0x7F, 0x01}}),
                 cat({kNoteOn, kNoteOffAt32, {0x00}, kEndOfTrackEvent})},
        TrackEnd{"MetaLongerThanChunk",
                 cat({kNoteOn, kNoteOffAt32, {0x40, 0xFF, 0x51, 0x03, 0x07, 0xA1}}),
                 cat({kNoteOn, kNoteOffAt32, {0x00}, kEndOfTrackEvent})},
        TrackEnd{"EventsAfterEndOfTrackIgnored",
                 cat({kNoteOn, {0x10, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3E, 0x40}}),
                 cat({kNoteOn, {0x10}, kEndOfTrackEvent})},
        TrackEnd{"EmptyTrack", {}, cat({{0x00}, kEndOfTrackEvent})}),
    test::CaseName{});

TEST(Format1Merge, SkipsChunksThatAreNotTracks) {
    // The foreign chunk's bytes would read as a note if it were taken for a track.
    const Bytes file =
        cat({chunk("MThd", {0x00, 0x01, 0x00, 0x02, 0x01, 0xE0}),
             chunk("XFIH", {0x00, 0x90, 0x30, 0x30}), chunk("MTrk", {0x00, 0x90, 0x3C, 0x40}),
             chunk("mtrk", {0x00, 0x90, 0x31, 0x31})});
    // Chunk types are compared with regard to case, so "mtrk" is skipped like "XFIH". The header's
    // count of two tracks against the one found is no error.
    EXPECT_EQ(merge(file), format0(cat({{0x00, 0x90, 0x3C, 0x40, 0x00}, kEndOfTrackEvent})));
}

TEST(Format1Merge, HeaderLengthDecidesWhereTracksStart) {
    const Bytes track = chunk("MTrk", {0x00, 0x90, 0x3C, 0x40});
    const Bytes body = cat({{0x00, 0x90, 0x3C, 0x40, 0x00}, kEndOfTrackEvent});

    // The two bytes past the division, 0xAA 0xBB, belong to the header because its length is 8,
    // and the first track is looked for after them.
    const Bytes longer =
        cat({chunk("MThd", {0x00, 0x01, 0x00, 0x01, 0x00, 0x60, 0xAA, 0xBB}), track});
    EXPECT_EQ(merge(longer), format0(body, {0x00, 0x60}));

    // Too short to hold a division: it comes from where a reader going field
    // by field finds it, here the start of the track chunk.
    const Bytes shorter = cat({chunk("MThd", {0x00, 0x00, 0x00, 0x01}), track});
    // The bytes used as the division are not used up: the track chunk still starts at offset 8 + 4
    // = 12 and its note is found.
    EXPECT_EQ(merge(shorter), format0(body, {'M', 'T'}));
}

TEST(Format1Merge, SongWithoutTracksIsJustEndOfTrack) {
    // A frames-per-second division has its top bit set; it must pass unchanged.
    const Bytes file = chunk("MThd", {0x00, 0x01, 0x00, 0x00, 0xE7, 0x28});
    // 0xE7 is -25 as a signed byte, for 25 frames a second, and 0x28 is 40 ticks to a frame.
    EXPECT_EQ(merge(file), format0(cat({{0x00}, kEndOfTrackEvent}), {0xE7, 0x28}));
}

TEST(Format1Merge, TicksBeyond32BitsKeepTheirOrder) {
    // Seventeen maximal deltas take the song past 2^32 ticks; a 32-bit
    // clock would wrap there and put the last note before the others.
    Bytes track;
    Bytes expected;
    // The largest delta that four bytes hold, 0x0FFFFFFF = 268435455 ticks. Sixteen of them reach
    // 4294967280, just short of 2^32, and the seventeenth goes over.
    const Bytes maxDelta = {0xFF, 0xFF, 0xFF, 0x7F};
    for (std::uint8_t i = 0; i < 17; ++i) {
        track = cat({track, maxDelta, {0x90, i, 0x40}});
        expected = cat({expected, maxDelta, {0x90, i, 0x40}});
    }
    expected = cat({expected, {0x00}, kEndOfTrackEvent});
    EXPECT_EQ(merge(format1({track})), format0(expected));
}

TEST(Format1Merge, RefusesPausesTooLongForADeltaTime) {
    // One tick more than four bytes can hold. Reading it works, as the fifth byte is accepted, but
    // the merged track has no way to write it. The second check shows that a pause before the
    // End-of-Track is held to the same limit.
    const Bytes longDelta = {0x81, 0x80, 0x80, 0x80, 0x00};  // 0x10000000
    EXPECT_THROW(merge(format1({cat({longDelta, {0x90, 0x3C, 0x40}})})), Error);
    EXPECT_THROW(merge(format1({cat({longDelta, kEndOfTrackEvent})})), Error);
}

struct Truncated {
    const char* name;
    Bytes file;
};

void PrintTo(const Truncated& c, std::ostream* os) { *os << c.name; }

class Format1MergeTruncated : public testing::TestWithParam<Truncated> {};

TEST_P(Format1MergeTruncated, ReadsBeyondEnd) {
    // Caught by hand rather than with EXPECT_THROW, because the text of the error is checked as
    // well as its type.
    try {
        mergeToFormat0(GetParam().file);
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}

// A whole 14-byte header for one track, so the cases that start with it fail in the chunks after
// it.
const Bytes kHeader = chunk("MThd", {0x00, 0x01, 0x00, 0x01, 0x01, 0xE0});

// An event cut off inside its chunk just ends the track, but a chunk that runs past the file is an
// error, even one that would be skipped. Lengths of 0xFFFFFFFF catch sums done in 32 bits: the
// track's data starts at 14 + 8 = 22, and 22 + 0xFFFFFFFF would wrap to 21, which looks as if it
// fits the 24-byte file. A chunk header left incomplete after a good track is an error too.
INSTANTIATE_TEST_SUITE_P(
    Files, Format1MergeTruncated,
    testing::Values(
        Truncated{"Empty", {}},
        Truncated{"HeaderCutShort", {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06, 0x00, 0x01}},
        Truncated{"NoRoomForDivision", {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x02, 0x00, 0x00}},
        Truncated{
            "HeaderLongerThanFile",
            cat({ascii("MThd"), bigEndian(0xFFFFFFFF, 4), {0x00, 0x01, 0x00, 0x01, 0x01, 0xE0}})},
        Truncated{"TrackLongerThanFile",
                  cat({kHeader, ascii("MTrk"), bigEndian(16, 4), {0x00, 0x90, 0x3C, 0x40}})},
        Truncated{"TrackLengthWrapsAround",
                  cat({kHeader, ascii("MTrk"), bigEndian(0xFFFFFFFF, 4), {0x00, 0x90}})},
        Truncated{"ForeignChunkLongerThanFile",
                  cat({kHeader, ascii("XFIH"), bigEndian(100, 4), {0x00, 0x00}})},
        Truncated{"PartialChunkHeader", cat({kHeader, chunk("MTrk", kNoteOn), ascii("MTrk")})},
        Truncated{"ChunkHeaderOneByteShort",
                  cat({kHeader, chunk("MTrk", kNoteOn), ascii("MTrk"), {0x00, 0x00, 0x00}})}),
    test::CaseName{});

// What a reader independent of the merger finds in a file.
struct Song {
    // Stays -1 until a header has been read.
    int format = -1;
    int tracks = 0;
    int noteOns = 0;
    // The largest tick reached by any track, in 64 bits so that long songs do not wrap.
    std::uint64_t lastTrackEnd = 0;
    bool usesRunningStatus = false;
    bool endsCleanly = true;  // every track ends with End-of-Track exactly at its chunk's end
};

// Reads a number stored seven bits to a byte and leaves pos just after it: 0x81 0x48 gives 1 << 7
// | 0x48 = 200. Running off the end throws from at().
std::uint32_t readNumber(const Bytes& b, std::size_t& pos) {
    std::uint32_t v = 0;
    std::uint8_t c = 0;
    do {
        c = b.at(pos++);
        v = v << 7 | (c & 0x7Fu);
    } while (c & 0x80);
    return v;
}

Song survey(const Bytes& file) {
    Song song;
    song.format = file.at(8) << 8 | file.at(9);
    // The first chunk starts after the 8 bytes of type and length plus the length the header
    // gives, normally 8 + 6 = 14.
    std::size_t pos =
        8 + (std::size_t{file.at(4)} << 24 | file.at(5) << 16 | file.at(6) << 8 | file.at(7));
    while (pos < file.size()) {
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(pos),
                               file.begin() + static_cast<std::ptrdiff_t>(pos) + 4);
        const std::size_t length = std::size_t{file.at(pos + 4)} << 24 | file.at(pos + 5) << 16 |
                                   file.at(pos + 6) << 8 | file.at(pos + 7);
        // Taken before pos moves on, so that the next chunk is found from the stated length and
        // not from where the events happen to stop.
        const std::size_t end = pos + 8 + length;
        pos += 8;
        if (type != "MTrk") {
            pos = end;
            continue;
        }
        ++song.tracks;
        std::uint64_t tick = 0;
        // Starts anew in each track, since a running status does not carry over from one track to
        // the next.
        std::uint8_t running = 0;
        bool ended = false;
        while (pos < end && !ended) {
            tick += readNumber(file, pos);
            std::uint8_t status = file.at(pos);
            if (status < 0x80) {
                song.usesRunningStatus = true;
                // The byte just looked at is data, so pos stays on it and the skip below counts it
                // as the first data byte.
                status = running;
            } else {
                ++pos;
            }
            if (status == 0xFF) {
                const std::uint8_t meta = file.at(pos++);
                // The right side is evaluated before pos is read for the addition, a rule since
                // C++17, so the length bytes that readNumber steps over are counted along with the
                // data.
                pos += readNumber(file, pos);
                ended = meta == 0x2F;
            } else if (status == 0xF0 || status == 0xF7) {
                pos += readNumber(file, pos);
            } else {
                // Meta and sysex events leave the running status alone, so a run of notes goes on
                // after them.
                running = status;
                // Program change, 0xC0, and channel pressure, 0xD0, take one data byte, and the
                // mask 0xE0 maps both to 0xC0. Other channel messages take two: 0x90 gives 0x80,
                // 0xE0 stays 0xE0.
                pos += (status & 0xE0) == 0xC0 ? 1 : 2;
                // Note-ons of velocity 0 are counted too, which does no harm as input and output
                // are counted alike.
                if ((status & 0xF0) == 0x90) ++song.noteOns;
            }
        }
        // One track that ends badly makes this false for the whole file, as the earlier result is
        // carried along.
        song.endsCleanly = song.endsCleanly && ended && pos == end;
        song.lastTrackEnd = std::max(song.lastTrackEnd, tick);
        pos = end;
    }
    return song;
}

TEST(Format1Merge, RealSongKeepsEveryNote) {
    const std::filesystem::path path =
        std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs/d_e1m8.mid";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    // The extra parentheses around the first argument keep this from being read as the declaration
    // of a function.
    const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const Song original = survey(input);
    ASSERT_EQ(original.format, 1);
    // With a single track there would be nothing to interleave and the comparison would prove
    // little.
    ASSERT_GT(original.tracks, 1);
    // Ties survey to a count made elsewhere; otherwise a mistake in it could hide by affecting
    // both files in the same way.
    ASSERT_EQ(original.noteOns, 1005);  // as counted by a separate MIDI library

    const Bytes output = mergeToFormat0(input);
    const Song merged = survey(output);
    EXPECT_EQ(merged.format, 0);
    EXPECT_EQ(merged.tracks, 1);
    EXPECT_TRUE(merged.endsCleanly);
    EXPECT_FALSE(merged.usesRunningStatus);
    EXPECT_EQ(merged.noteOns, original.noteOns);
    EXPECT_EQ(merged.lastTrackEnd, original.lastTrackEnd);
    // Offsets 12 and 13 hold the division, after 8 bytes of chunk header, the format and the track
    // count.
    EXPECT_EQ(Bytes(output.begin() + 12, output.begin() + 14),
              Bytes(input.begin() + 12, input.begin() + 14));
}

}  // namespace
}  // namespace chirpomat
