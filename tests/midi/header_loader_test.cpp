#include "midi/header_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "state/errors.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

const Bytes kTrack = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};

class HeaderLoaderTest : public ::testing::Test {
protected:
    void load(const Bytes& file) {
        test::writeBytes("song.mid", file);
        state.midiname = "song.mid";
        midi.open(state.midiname);
        loadeng(state, midi);
    }

    test::ScratchDir dir;
    ConversionState state;
    MidiFile midi;
};

TEST_F(HeaderLoaderTest, Format0IsReadInPlace) {
    load(test::smf(0, 96, {kTrack}));
    EXPECT_EQ(state.division, 96);
    EXPECT_EQ(state.midiname, "song.mid");
    EXPECT_EQ(midi.position(), 14u);
    EXPECT_FALSE(fs::exists("AA.mid"));
    EXPECT_FALSE(fs::exists("BB.mid"));
}

TEST_F(HeaderLoaderTest, Format2IsReadLikeFormat0) {
    load(test::smf(2, 120, {kTrack, kTrack}));
    EXPECT_EQ(state.midiname, "song.mid");
    EXPECT_EQ(state.division, 120);
}

TEST_F(HeaderLoaderTest, DivisionWithTopBitIsAPlainNumber) {
    load(test::smf(0, 0x8000, {kTrack}));
    EXPECT_EQ(state.division, 32768);
}

TEST_F(HeaderLoaderTest, Format1IsMergedIntoBBWithACopyInAA) {
    const Bytes original = test::smf(1, 96, {kTrack, kTrack});
    load(original);
    EXPECT_EQ(state.midiname, "BB.mid");
    EXPECT_EQ(state.division, 96);
    EXPECT_EQ(midi.position(), 14u);
    EXPECT_EQ(test::readBytes("AA.mid"), original);
    const Bytes merged = test::readBytes("BB.mid");
    ASSERT_GE(merged.size(), 14u);
    EXPECT_EQ(merged[9], 0) << "the merged song is of format 0";
}

TEST_F(HeaderLoaderTest, FormatHighByteIsIgnored) {
    Bytes file = test::smf(1, 96, {kTrack});
    file[8] = 7;
    load(file);
    EXPECT_EQ(state.midiname, "BB.mid");
}

TEST_F(HeaderLoaderTest, StaleConversionFilesAreReplaced) {
    test::writeBytes("AA.mid", {1, 2, 3});
    test::writeBytes("BB.mid", {4, 5, 6});
    const Bytes original = test::smf(1, 48, {kTrack});
    load(original);
    EXPECT_EQ(test::readBytes("AA.mid"), original);
    EXPECT_EQ(state.division, 48);
}

TEST_F(HeaderLoaderTest, Format1SongNamedLikeTheCopyIsNotLost) {
    const Bytes original = test::smf(1, 96, {kTrack, kTrack});
    test::writeBytes("AA.mid", original);
    state.midiname = "AA.mid";
    midi.open(state.midiname);
    loadeng(state, midi);
    EXPECT_EQ(test::readBytes("AA.mid"), original);
    EXPECT_EQ(state.midiname, "BB.mid");
}

TEST_F(HeaderLoaderTest, TruncatedFormat1LeavesNoMergedFile) {
    Bytes file = test::smf(1, 96, {kTrack});
    file.resize(file.size() - 3);
    test::writeBytes("BB.mid", {4, 5, 6});
    try {
        load(file);
        FAIL() << "expected an I/O error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    EXPECT_FALSE(fs::exists("BB.mid"));
}

TEST_F(HeaderLoaderTest, ShortHeaderReadsBeyondEnd) {
    try {
        load({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0});
        FAIL() << "expected an I/O error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}

TEST_F(HeaderLoaderTest, MissingFileIsNotFound) {
    try {
        midi.open("nothing.mid");
        FAIL() << "expected an I/O error";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "File not found");
    }
}

}  // namespace
}  // namespace chirpomat
