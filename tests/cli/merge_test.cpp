/*
 * Runs the merge command on format-1 songs and on songs it must refuse. For the first kind the
 * file written must equal what mergeToFormat0 returns for the same bytes inside the test; for the
 * second the command must exit with 1, print one line and leave no output file. Each case carries
 * a function that builds its song, either read from the test data or patched in memory, and the
 * test saves that as in.mid before it starts the program.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_fixture.h"
#include "midi/format1_converter.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
Bytes dataFile(const char* relative) { return readBytes(fs::path(CHIRPOMAT_TEST_DATA) / relative); }

struct SongCase {
    const char* name;
    // A function and not the bytes, so that the data files are read when the test runs and not
    // while the cases are being registered. Lambdas without captures convert to this pointer.
    Bytes (*song)();
};

// Without this, GoogleTest would print the case as raw bytes.
void PrintTo(const SongCase& c, std::ostream* os) { *os << c.name; }

class MergeTest : public CliTest, public ::testing::WithParamInterface<SongCase> {};

TEST_P(MergeTest, WritesTheSongThatConvertReads) {
    const Bytes song = GetParam().song();
    writeBytes("in.mid", song);
    const Result r = run("merge in.mid out.mid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    // The expected bytes come from the converter itself, so this checks that the command passes
    // the song through it and saves the result whole; it does not check the rules of merging.
    EXPECT_EQ(readBytes("out.mid"), mergeToFormat0(song));
}

INSTANTIATE_TEST_SUITE_P(
    Songs, MergeTest,
    ::testing::Values(SongCase{"FreedoomSong", [] { return dataFile("songs/d_e1m8.mid"); }},
                      SongCase{"TwoTracks",
                               [] { return dataFile("edge/test-2-tracks-type-1.mid"); }},
                      // Reading a song looks at the format's low byte only.
                      SongCase{"FormatHighByteSet",
                               [] {
                                   // The format is a big-endian 16-bit number at offsets 8 and 9,
                                   // after "MThd" and the four bytes of length. Setting the high
                                   // byte gives 0x0101 = 257, whose low byte is still 1, so the
                                   // song is merged.
                                   Bytes song = dataFile("edge/test-2-tracks-type-1.mid");
                                   song[8] = 1;
                                   return song;
                               }}),
    CaseName{});

struct RefusedCase {
    const char* name;
    Bytes (*song)();
    // Given without the line end, which the test adds.
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class MergeRefusesTest : public CliTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MergeRefusesTest, AndWritesNothing) {
    writeBytes("in.mid", GetParam().song());
    const Result r = run("merge in.mid out.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(GetParam().message) + "\n");
    // The list has no out.mid, so even an empty output file would fail the test. The song.mid in
    // it comes from the fixture.
    EXPECT_EQ(filesHere(), (std::set<std::string>{"song.mid", "in.mid", "out.txt", "err.txt"}));
}

// The refusals come at different depths: the wrong signature, a header of nine bytes that ends
// after the first half of the format, a format other than 1, and a track that ends early.
INSTANTIATE_TEST_SUITE_P(
    Songs, MergeRefusesTest,
    ::testing::Values(
        RefusedCase{"Format0", [] { return dataFile("edge/test-2-tracks-type-0.mid"); },
                    "Not a format-1 song: in.mid (its header says format 0); only a format-1 "
                    "song has tracks to merge"},
        RefusedCase{"Format2", [] { return dataFile("edge/test-2-tracks-type-2.mid"); },
                    "Not a format-1 song: in.mid (its header says format 2); only a format-1 "
                    "song has tracks to merge"},
        RefusedCase{"Format256",
                    [] {
                        // The bytes 1 and 0 make 1 * 256 + 0 = 256. The low byte is 0, so the song
                        // is refused, and the message must show the full 16-bit number rather than
                        // 0.
                        Bytes song = dataFile("edge/test-2-tracks-type-1.mid");
                        song[8] = 1;
                        song[9] = 0;
                        return song;
                    },
                    "Not a format-1 song: in.mid (its header says format 256); only a format-1 "
                    "song has tracks to merge"},
        RefusedCase{"NotAMidiFile", [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}; },
                    "in.mid: not a MIDI file"},
        RefusedCase{"HeaderCutBeforeTheFormat",
                    [] { return Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}; },
                    "Read beyond end of file"},
        RefusedCase{"TrackCutShort",
                    [] {
                        Bytes song = dataFile("edge/test-2-tracks-type-1.mid");
                        // Cutting the tail leaves the header as it was, so the song passes as
                        // format 1 and the error arises while the track is read.
                        song.resize(song.size() - 20);
                        return song;
                    },
                    "Read beyond end of file"}),
    CaseName{});

TEST_F(CliTest, MergeFailsOnASongItCannotRead) {
    Result r = run("merge missing.mid out.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "File not found: the song missing.mid\n");

    // The folder has a song's extension, so it must be refused for what it is and not for its
    // name.
    fs::create_directory("folder.mid");
    r = run("merge folder.mid out.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Not a regular file: folder.mid\n");
    // Checked once, after both runs, as neither may create the output.
    EXPECT_FALSE(fs::exists("out.mid"));
}

}  // namespace
}  // namespace chirpomat::test
