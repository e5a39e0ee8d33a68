/*
 * Takes a song from raw bytes to a parsed header: load, merge a format-1 song into one track in
 * memory, then read the division into the song state. The first fixture feeds bytes built in
 * memory through merge and header read. The other works on real files in a scratch folder, so it
 * can also check error texts and what is left on disk. The merge runs before the header read,
 * which leaves the position at the first track chunk.
 */
#include "midi/header_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "midi/format1_converter.h"
#include "state/conversion_state.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Key 60 goes on at delta 0 and off after 0x60 = 96 ticks; the last four bytes are End of Track
// with its zero delta.
const Bytes kTrack = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};

class HeaderLoaderTest : public ::testing::Test {
protected:
    void load(const Bytes& file) {
        midi = MidiFile(file);
        mergeTracksIntoOne(midi);
        readHeader(state.song, midi);
    }

    ConversionState state;
    MidiFile midi;
};

TEST_F(HeaderLoaderTest, Format0IsReadInPlace) {
    const Bytes original = test::smf(0, 96, {kTrack});
    load(original);
    EXPECT_EQ(state.song.division, 96);
    // The header takes 14 bytes, 4 of type, 4 of length and 6 of data, so the first track chunk
    // starts here.
    EXPECT_EQ(midi.position(), 14u);
    EXPECT_TRUE(std::ranges::equal(midi.bytes(), original));
}

TEST_F(HeaderLoaderTest, Format2IsReadLikeFormat0) {
    load(test::smf(2, 120, {kTrack, kTrack}));
    EXPECT_EQ(state.song.division, 120);
    // The low byte of the format; a merge would have turned it into 0.
    EXPECT_EQ(midi.bytes()[9], 2);
}

// 0x8000 sets the sign bit of a 16-bit number, so a signed 16-bit division would come out as
// -32768.
TEST_F(HeaderLoaderTest, DivisionWithTopBitIsAPlainNumber) {
    load(test::smf(0, 0x8000, {kTrack}));
    EXPECT_EQ(state.song.division, 32768);
}

TEST_F(HeaderLoaderTest, Format1IsMergedInMemory) {
    const Bytes original = test::smf(1, 96, {kTrack, kTrack});
    load(original);
    EXPECT_EQ(state.song.division, 96);
    EXPECT_EQ(midi.position(), 14u);
    EXPECT_TRUE(std::ranges::equal(midi.bytes(), mergeToFormat0(original)));
    EXPECT_EQ(midi.bytes()[9], 0) << "the merged song is of format 0";
}

TEST_F(HeaderLoaderTest, MergedSongIsNotMergedAgainOnTheNextPass) {
    load(test::smf(1, 96, {kTrack, kTrack}));
    const Bytes merged(midi.bytes().begin(), midi.bytes().end());
    // The first merge left a song of format 0, so this call has nothing to do, and the header read
    // after it puts the position back to 14 rather than further on.
    mergeTracksIntoOne(midi);
    readHeader(state.song, midi);
    EXPECT_TRUE(std::ranges::equal(midi.bytes(), merged));
    EXPECT_EQ(midi.position(), 14u);
}

TEST_F(HeaderLoaderTest, FormatHighByteIsIgnored) {
    Bytes file = test::smf(1, 96, {kTrack});
    file[8] = 7;
    load(file);
    EXPECT_EQ(midi.bytes()[9], 0) << "merged like format 1";
}

TEST_F(HeaderLoaderTest, TruncatedFormat1ReadsBeyondEnd) {
    Bytes file = test::smf(1, 96, {kTrack});
    // Cuts off just the End of Track event, FF 2F 00; the length in the chunk keeps its old value.
    file.resize(file.size() - 3);
    try {
        load(file);
        FAIL() << "expected an I/O error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}

TEST_F(HeaderLoaderTest, ShortHeaderReadsBeyondEnd) {
    try {
        load({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0});
        FAIL() << "expected an I/O error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}

// Loading a song reads its file and nothing else: no copy or merged file is
// made beside it, and files a user keeps under the names the old converter
// used are left alone, also when the song is one of them.
class SongFileTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
};

TEST_F(SongFileTest, Format1SongLeavesTheFolderAsItWas) {
    const Bytes song = test::smf(1, 96, {kTrack, kTrack});
    const Bytes users = {1, 2, 3};
    for (const char* songName : {"song.mid", "AA.mid", "BB.mid"}) {
        SCOPED_TRACE(songName);
        test::writeBytes("AA.mid", users);
        test::writeBytes("BB.mid", users);
        // Written last, so that in the rounds for AA.mid and BB.mid the song replaces the user's
        // bytes under that name.
        test::writeBytes(songName, song);
        ConversionState state;
        MidiFile midi = MidiFile::load(songName);
        mergeTracksIntoOne(midi);
        readHeader(state.song, midi);
        EXPECT_EQ(state.song.division, 96);
        EXPECT_EQ(test::readBytes(songName), song);
        for (const char* other : {"AA.mid", "BB.mid"}) {
            if (std::string_view(other) != songName) {
                EXPECT_EQ(test::readBytes(other), users);
            }
        }
        // The set drops the duplicate: three files for song.mid, two when the song is itself
        // AA.mid or BB.mid. The count also needs a folder that was empty at the start.
        const std::set<std::string> names = {songName, "AA.mid", "BB.mid"};
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(names.size()));
        // Otherwise song.mid would still be there in the next round, making three files where two
        // are expected.
        fs::remove(songName);
    }
}

struct NotASong {
    const char* name;
    Bytes bytes;
};

void PrintTo(const NotASong& c, std::ostream* os) { *os << c.name; }

class NotASongTest : public SongFileTest, public ::testing::WithParamInterface<NotASong> {};

TEST_P(NotASongTest, IsRefusedByName) {
    test::writeBytes("x\x1b.mid", GetParam().bytes);
    try {
        MidiFile::load("x\x1b.mid");
        FAIL() << "expected an error";
    } catch (const Error& e) {
        // The escape byte in the file name has to show up as the four visible characters \x1b.
        EXPECT_STREQ(e.what(), "x\\x1b.mid: not a MIDI file");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotASongTest,
    ::testing::Values(NotASong{"Empty", {}}, NotASong{"ShorterThanTheType", {'M', 'T', 'h'}},
                      NotASong{"Text", {'h', 'e', 'l', 'l', 'o', '\n'}},
                      NotASong{"LowerCaseType", {'m', 't', 'h', 'd', 0, 0, 0, 6}},
                      NotASong{"TypeFurtherOn", {' ', 'M', 'T', 'h', 'd', 0, 0, 0, 6}}),
    test::CaseName{});

// A file that starts as a song but breaks off is a song read too far.
TEST_F(SongFileTest, TypeAloneReadsBeyondEnd) {
    test::writeBytes("song.mid", {'M', 'T', 'h', 'd'});
    // Stays outside the try: the four type bytes are enough to load, and the failure has to come
    // from the steps after it.
    MidiFile midi = MidiFile::load("song.mid");
    ConversionState state;
    try {
        mergeTracksIntoOne(midi);
        readHeader(state.song, midi);
        FAIL() << "expected an I/O error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}

TEST_F(SongFileTest, MissingFileIsNotFound) {
    try {
        MidiFile::load("nothing.mid");
        FAIL() << "expected an I/O error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "File not found: the song nothing.mid");
    }
}

}  // namespace
}  // namespace chirpomat
