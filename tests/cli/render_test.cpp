#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/case_names.h"

namespace chirpomat::test {
namespace {

// What a sound file holds, as libsndfile reads it back.
struct SoundInfo {
    int format = 0;           // SF_FORMAT_TYPEMASK part: WAV, FLAC or OGG
    int rate = 0;             // samples a second
    int channels = 0;         // 1: the render is mono
    std::int64_t frames = 0;  // samples per channel
};

SoundInfo soundInfo(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return {};
    sf_close(file);
    return {info.format & SF_FORMAT_TYPEMASK, info.samplerate, info.channels, info.frames};
}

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
    const SoundInfo info = soundInfo(c.file);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.rate, c.rate);
    EXPECT_EQ(info.channels, 1);
    EXPECT_GT(info.frames, 0);
    EXPECT_EQ(filesHere(), (std::set<std::string>{"song.mid", "music.asm", "set.txt", "out.txt",
                                                  "err.txt", c.file}));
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
    const std::int64_t slow = soundInfo("slow.wav").frames;
    const std::int64_t fast = soundInfo("fast.wav").frames;
    EXPECT_NEAR(static_cast<double>(slow), 2.0 * static_cast<double>(fast), 1.0);

    const Result past = run("render -o none.wav --from-bar 1000");
    ASSERT_EQ(past.status, 0) << past.err;
    EXPECT_EQ(soundInfo("none.wav").frames, 0);
}

TEST_F(RenderTest, BothDirectiveFormsSoundTheSame) {
    ASSERT_EQ(run("convert song.mid --db").status, 0);
    ASSERT_EQ(run("render -o db.wav").status, 0);
    ASSERT_EQ(run("convert song.mid --byte").status, 0);
    ASSERT_EQ(run("render -o byte.wav").status, 0);
    EXPECT_GT(soundInfo("db.wav").frames, 0);
    EXPECT_EQ(readBytes("db.wav"), readBytes("byte.wav"));
}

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
        RefusalCase{"RateTooLow", "render --rate 7999", 2, "--rate: Value 7999 not in range"},
        RefusalCase{"RateTooHigh", "render --rate 192001", 2, "--rate: Value 192001 not in range"},
        RefusalCase{"RowRateNotANumber", "render --rows-per-second fast", 2,
                    "--rows-per-second: must be a positive number"},
        RefusalCase{"RowRateZero", "render --rows-per-second 0", 2,
                    "--rows-per-second: must be a positive number"},
        RefusalCase{"BarZero", "render --from-bar 0", 2, "--from-bar"},
        RefusalCase{"NoBars", "render --bars 0", 2, "--bars"}),
    CaseName{});

}  // namespace
}  // namespace chirpomat::test
