#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/song_renderer.h"
#include "cli_fixture.h"
#include "song/asm_reader.h"
#include "support/case_names.h"
#include "support/converted_songs.h"
#include "support/sound_files.h"

namespace chirpomat::test {
namespace {

// The test song converted to music.asm beside it.
class RenderTest : public CliTest {
protected:
    RenderTest() {
        const Result converted = run("convert song.mid");
        EXPECT_EQ(converted.status, 0) << converted.err;
    }
};

struct FormatCase {
    const char* name;
    const char* commandLine;
    const char* file;  // what the command should write
    int format;        // its libsndfile type
    int rate;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class RenderFormatTest : public RenderTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(RenderFormatTest, WritesTheTypeTheNameAsksFor) {
    const FormatCase& c = GetParam();
    const Result r = run(c.commandLine);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";
    const SoundFileContents info = readSoundFile(c.file);
    EXPECT_EQ(info.type, c.format);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.channels, 1);
    EXPECT_GT(info.frames, 0);
    EXPECT_EQ(filesHere(), (std::set<std::string>{"song.mid", "song.chirpomat", "music.asm",
                                                  "set.txt", "out.txt", "err.txt", c.file}));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, RenderFormatTest,
    ::testing::Values(FormatCase{"WavBesideTheSong", "render", "music.wav", SF_FORMAT_WAV, 44100},
                      FormatCase{"NamedFileAndRate", "render music.asm -o out.flac --rate 8000",
                                 "out.flac", SF_FORMAT_FLAC, 8000},
                      FormatCase{"OggVorbis", "render --output x.ogg", "x.ogg", SF_FORMAT_OGG,
                                 44100}),
    CaseName{});

TEST_F(RenderTest, BarsAndRowRateSetTheLength) {
    // The song's one bar at 96 ticks a quarter and its speed step: the length
    // scales with the row rate.
    ASSERT_EQ(run("render -o slow.wav --rows-per-second 5.89").status, 0);
    ASSERT_EQ(run("render -o fast.wav --rows-per-second 11.78").status, 0);
    const std::int64_t slow = readSoundFile("slow.wav").frames;
    const std::int64_t fast = readSoundFile("fast.wav").frames;
    EXPECT_NEAR(static_cast<double>(slow), 2.0 * static_cast<double>(fast), 1.0);
}

TEST_F(RenderTest, BothDirectiveFormsSoundTheSame) {
    ASSERT_EQ(run("convert song.mid --db").status, 0);
    ASSERT_EQ(run("render -o db.wav").status, 0);
    ASSERT_EQ(run("convert song.mid --byte").status, 0);
    ASSERT_EQ(run("render -o byte.wav").status, 0);
    EXPECT_GT(readSoundFile("db.wav").frames, 0);
    EXPECT_EQ(readBytes("db.wav"), readBytes("byte.wav"));
}

constexpr const char* kRateTakes = "--rate: expected a whole number of hertz from 8000 to 192000\n";
constexpr const char* kRowRateTakes = "--rows-per-second: expected a number above 0\n";

struct RefusalCase {
    const char* name;
    const char* commandLine;
    int status;
    const char* message;  // the start of what standard error says
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RenderRefusalTest : public RenderTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RenderRefusalTest, SaysWhyAndLeavesNothing) {
    const RefusalCase& c = GetParam();
    writeBytes("bad.asm", Bytes{'f', 'p', 'a', 't', '0', ':', ';', '0', '\r', '\n'});
    const auto before = filesHere();
    const Result r = run(c.commandLine);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, std::string(c.message).size()), c.message) << r.err;
    EXPECT_EQ(filesHere(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RenderRefusalTest,
    ::testing::Values(
        RefusalCase{"MissingSong", "render nothing.asm", 1,
                    "File not found: the song nothing.asm\n"},
        RefusalCase{"MalformedSong", "render bad.asm", 1, "bad.asm:2:"},
        RefusalCase{"UnknownType", "render -o out.mp3", 1, "Cannot write out.mp3: unknown"},
        RefusalCase{"RateTooLow", "render --rate 7999", 2, kRateTakes},
        RefusalCase{"RateTooHigh", "render --rate 192001", 2, kRateTakes},
        RefusalCase{"RateNotWhole", "render --rate 44100.5", 2, kRateTakes},
        RefusalCase{"RateFarTooHigh", "render --rate 99999999999999999999", 2, kRateTakes},
        RefusalCase{"RowRateNotANumber", "render --rows-per-second fast", 2, kRowRateTakes},
        RefusalCase{"RowRateZero", "render --rows-per-second 0", 2, kRowRateTakes},
        RefusalCase{"RowRateNegative", "render --rows-per-second -11.78", 2, kRowRateTakes},
        RefusalCase{"RowRateEndless", "render --rows-per-second inf", 2, kRowRateTakes},
        RefusalCase{"RowRateNaN", "render --rows-per-second nan", 2, kRowRateTakes},
        RefusalCase{"FirstBarZero", "render --from-bar 0", 2,
                    "--from-bar: expected a whole number of at least 1\n"},
        RefusalCase{"FirstBarNotWhole", "render --from-bar 1.5", 2,
                    "--from-bar: expected a whole number of at least 1\n"},
        RefusalCase{"NoBars", "render --bars 0", 2,
                    "--bars: expected a whole number of at least 1\n"},
        RefusalCase{"NegativeBars", "render --bars -1", 2,
                    "--bars: expected a whole number of at least 1\n"},
        RefusalCase{"BarsNotANumber", "render --bars two", 2,
                    "--bars: expected a whole number of at least 1\n"},
        // The song's one bar: nothing to render past it.
        RefusalCase{"PastTheEnd", "render --from-bar 2", 1,
                    "Nothing to render from bar 2: the song ends with bar 1\n"},
        RefusalCase{"FarPastTheEnd", "render --from-bar 99999999999999999999", 1,
                    "Nothing to render from bar 9223372036854775807: the song ends with bar 1\n"},
        // The song's 24 rows at a row in hours: more than a day of sound,
        // many gigabytes of it.
        RefusalCase{"LongerThanADay", "render --rows-per-second 0.000115", 1,
                    "At 0.000115 rows per second the render would last 58 hours; at most 24 "
                    "hours can be rendered\n"},
        RefusalCase{"FarLongerThanADay", "render --rows-per-second 0.0001", 1,
                    "At 0.0001 rows per second the render would last"}),
    CaseName{});

// A song of four bars, a new note in each, converted to music.asm.
class MultiBarRenderTest : public CliTest {
protected:
    MultiBarRenderTest() {
        writeBytes("bars.mid", smf(0, 96, {cat({newNoteEveryBar(4), kEndOfTrack})}));
        const Result converted = run("convert bars.mid");
        EXPECT_EQ(converted.status, 0) << converted.err;
    }
};

struct StretchCase {
    const char* name;
    const char* options;
    std::int64_t firstBar;  // from 0
    std::optional<std::int64_t> bars;
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class RenderStretchTest : public MultiBarRenderTest,
                          public ::testing::WithParamInterface<StretchCase> {};

TEST_P(RenderStretchTest, HoldsTheBarsAskedFor) {
    const StretchCase& c = GetParam();
    const Result r = run(std::string("render -o part.wav --rate 8000 ") + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    const ConvertedSong song = loadConvertedSong("music.asm");
    ASSERT_EQ(song.barCount(), 4u);
    const std::vector<std::int16_t> expected =
        renderAll(song, {.sampleRate = 8000, .firstBar = c.firstBar, .bars = c.bars});
    EXPECT_EQ(readSoundFile("part.wav").samples, expected);
    EXPECT_NE(expected, renderAll(song, {.sampleRate = 8000})) << "the whole song";
}

INSTANTIATE_TEST_SUITE_P(
    Options, RenderStretchTest,
    ::testing::Values(StretchCase{"FromTheSecondBar", "--from-bar 2", 1, std::nullopt},
                      StretchCase{"TheFirstTwoBars", "--bars 2", 0, 2},
                      StretchCase{"TwoBarsFromTheSecond", "--from-bar 2 --bars 2", 1, 2},
                      StretchCase{"MoreBarsThanAreLeft", "--from-bar 4 --bars 9", 3, 9},
                      StretchCase{"AsManyBarsAsCanBe", "--from-bar +3 --bars 99999999999999999999",
                                  2, std::nullopt}),
    CaseName{});

TEST_F(MultiBarRenderTest, FromPastTheLastBarWritesNothing) {
    const auto before = filesHere();
    const Result r = run("render --from-bar 5");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Nothing to render from bar 5: the song ends with bar 4\n");
    EXPECT_EQ(filesHere(), before);
}

TEST_F(RenderTest, OfARealSongEndsAtZero) {
    std::filesystem::copy_file(std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs" / "d_dm24.mid",
                               "dm24.mid");
    ASSERT_EQ(run("convert dm24.mid").status, 0);
    const Result r = run("render -o dm24.wav --rate 8000");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::int16_t> samples = readSoundFile("dm24.wav").samples;
    ASSERT_GT(samples.size(), 8000u);
    EXPECT_EQ(samples.back(), 0);
}

}  // namespace
}  // namespace chirpomat::test
