/*
 * Runs the render command on converted songs and checks the sound files it writes. Expected
 * samples come from the same renderer called inside the test on the same music.asm, so a file is
 * compared sample by sample with what its options should give. Three fixtures convert a song in
 * their constructors: a short one of one bar, a made one of four bars and a real one with thirteen
 * voices. The refusal suites check the status, the start of the message and that no file name was
 * added or lost. Voices and bars count from 1 on the command line and from 0 in the code.
 */
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio/render_peak.h"
#include "audio/song_renderer.h"
#include "audio/voice_selection.h"
#include "cli_fixture.h"
#include "song/asm_reader.h"
#include "support/case_names.h"
#include "support/converted_songs.h"
#include "support/sound_files.h"
#include "support/stem_sums.h"

namespace chirpomat::test {
namespace {

// The test song converted to music.asm beside it.
class RenderTest : public CliTest {
protected:
    // The conversion also leaves song.chirpomat and set.txt beside music.asm, which is why the
    // format test lists them among the files it expects.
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

// The file type follows from the extension of the output name alone; no case has an option for it.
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
    // The full list of names: a temporary file left behind by the render, or a second output,
    // would make the sets differ.
    EXPECT_EQ(filesHere(), (std::set<std::string>{"song.mid", "song.chirpomat", "music.asm",
                                                  "set.txt", "out.txt", "err.txt", c.file}));
}

// The first case has neither song nor output, so it covers the defaults: music.asm rendered to
// music.wav at 44100 Hz. The second gives all three, and the third gives the output by its long
// option and leaves the rate at its default.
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
    // Twice the row rate of the slow render, so the same rows take half the time.
    ASSERT_EQ(run("render -o fast.wav --rows-per-second 11.78").status, 0);
    const std::int64_t slow = readSoundFile("slow.wav").frames;
    const std::int64_t fast = readSoundFile("fast.wav").frames;
    // One frame of tolerance, since each length is a whole number of frames and rounding can
    // differ between the two.
    EXPECT_NEAR(static_cast<double>(slow), 2.0 * static_cast<double>(fast), 1.0);
}

// Each conversion rewrites music.asm in the other directive form, so its render has to come before
// the next conversion.
TEST_F(RenderTest, BothDirectiveFormsSoundTheSame) {
    ASSERT_EQ(run("convert song.mid --db").status, 0);
    ASSERT_EQ(run("render -o db.wav").status, 0);
    ASSERT_EQ(run("convert song.mid --byte").status, 0);
    ASSERT_EQ(run("render -o byte.wav").status, 0);
    // Two files without any sound would also be equal, so this makes sure that there is something
    // to compare.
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

// Covers refusals at different stages, from reading the options to reading the song and choosing
// the output type. None of them may leave a file, not even an empty one.
TEST_P(RenderRefusalTest, SaysWhyAndLeavesNothing) {
    const RefusalCase& c = GetParam();
    writeBytes("bad.asm", Bytes{'f', 'p', 'a', 't', '0', ':', ';', '0', '\r', '\n'});
    const auto before = filesHere();
    const Result r = run(c.commandLine);
    EXPECT_EQ(r.status, c.status);
    // Compares only as much as the case gives, which lets a message stop before its changing part.
    // Output shorter than that simply differs, and the whole of it is shown on failure.
    EXPECT_EQ(r.err.substr(0, std::string(c.message).size()), c.message) << r.err;
    EXPECT_EQ(filesHere(), before);
}

// Status 2 is for an option value that is wrong in itself, such as a rate of 7999, just below the
// lowest. Status 1 is for a value that is fine but does not suit the song or the output. A first
// bar too large for 64 bits is held at 9223372036854775807 and then found to be past the end,
// whereas such a rate is simply out of range. At 0.000115 rows per second, 24 rows take about
// 208696 seconds, or 58 hours. At 0.0001 they take 240000 seconds, nearly 67 hours.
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
    // The output is music.asm whatever the song is called, so render finds it by default here as
    // well. The new note in each bar makes the bars differ, without which a stretch taken from the
    // wrong place could go unnoticed.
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
    // The renderer's own limit: nullopt renders to the end of the song.
    std::optional<std::int64_t> bars;
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class RenderStretchTest : public MultiBarRenderTest,
                          public ::testing::WithParamInterface<StretchCase> {};

// Renders a stretch with the command and again with the renderer, from the bar numbers written out
// in the case, and wants identical samples.
TEST_P(RenderStretchTest, HoldsTheBarsAskedFor) {
    const StretchCase& c = GetParam();
    const Result r = run(std::string("render -o part.wav --rate 8000 ") + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    const ConvertedSong song = loadConvertedSong("music.asm");
    // The cases are written for four bars; with another count they would test something other than
    // their names say.
    ASSERT_EQ(song.barCount(), 4u);
    const std::vector<std::int16_t> expected =
        renderAll(song, {.sampleRate = 8000, .firstBar = c.firstBar, .bars = c.bars});
    EXPECT_EQ(readSoundFile("part.wav").samples, expected);
    // Guards the test itself: if the stretch sounded like the whole song, a command that ignored
    // its options would pass.
    EXPECT_NE(expected, renderAll(song, {.sampleRate = 8000})) << "the whole song";
}

// "--from-bar 2" means index 1 for the renderer. Asking for nine bars from the fourth is no error
// and gives the one that is left. A bar count too large for 64 bits likewise means everything to
// the end, here bars 3 and 4, and a plus sign before a number is accepted.
INSTANTIATE_TEST_SUITE_P(
    Options, RenderStretchTest,
    ::testing::Values(StretchCase{"FromTheSecondBar", "--from-bar 2", 1, std::nullopt},
                      StretchCase{"TheFirstTwoBars", "--bars 2", 0, 2},
                      StretchCase{"TwoBarsFromTheSecond", "--from-bar 2 --bars 2", 1, 2},
                      StretchCase{"MoreBarsThanAreLeft", "--from-bar 4 --bars 9", 3, 9},
                      StretchCase{"AsManyBarsAsCanBe", "--from-bar +3 --bars 99999999999999999999",
                                  2, std::nullopt}),
    CaseName{});

// Bar 4 is the last that can be asked for, as MoreBarsThanAreLeft does; bar 5 is the first that is
// refused.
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
    // More than a second of sound at this rate. It has to be fatal, as taking the last sample of
    // an empty vector is undefined.
    ASSERT_GT(samples.size(), 8000u);
    // Ending on any other value would be a jump to silence, which can be heard as a click.
    EXPECT_EQ(samples.back(), 0);
}

// --- Voices, stems and normalizing ------------------------------------------

constexpr int kRate = 8000;

// The stem of voice `voice` (from 0), of the type `type`.
std::string stemName(int voice, const char* type = ".wav") {
    std::string name = "voice";
    // Index 8 is voice 9 and still needs the zero, giving voice09.wav; index 9 gives voice10.wav.
    // With two digits throughout, sorting by name is also sorting by voice, which the comparisons
    // of folder contents rely on.
    if (voice < 9) name += '0';
    name += std::to_string(voice + 1);
    name += type;
    return name;
}

// A real song, converted: its thirteen voices make stems worth adding up.
class VoicesRenderTest : public CliTest {
protected:
    VoicesRenderTest() {
        std::filesystem::copy_file(
            std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs" / "d_dm24.mid", "dm24.mid");
        const Result converted = run("convert dm24.mid");
        EXPECT_EQ(converted.status, 0) << converted.err;
        // Loaded after the conversion has written the file. The tests compute their expected
        // samples from this copy, so a test that converted again would have to load it again.
        song = loadConvertedSong("music.asm");
    }

    // The song rendered at kRate with `voices` heard and `gain`.
    std::vector<std::int16_t> rendered(const VoiceSelection& voices = {}, double gain = 1.0) {
        return renderAll(song, {.sampleRate = kRate, .voices = voices, .gain = gain});
    }

    // The names of the files in `folder`, in order.
    static std::vector<std::string> namesIn(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted to be compared
        // with stemNames().
        std::sort(names.begin(), names.end());
        return names;
    }

    // The stems of `voices` (from 0) in `folder`, read back.
    static std::vector<std::vector<std::int16_t>> stemsIn(const std::filesystem::path& folder,
                                                          const std::vector<int>& voices) {
        std::vector<std::vector<std::int16_t>> stems;
        // Kept in the order of `voices`, so that the stem at position i belongs to voices[i].
        for (const int v : voices) stems.push_back(readSoundFile(folder / stemName(v)).samples);
        return stems;
    }

    // Each voice of `voices` that the song sounds in, from 0.
    std::vector<int> heardOf(const VoiceSelection& voices) {
        // Asked of the whole song with nothing soloed or muted; the selection is applied below.
        const auto heard = voicesHeard(song, {.sampleRate = kRate});
        std::vector<int> both;
        for (int v = 0; v < kVoiceCount; ++v) {
            // A voice gets a stem only if the selection lets it through and the song uses it.
            // Soloing voice 15, which the song lacks, therefore gives an empty list. The loop goes
            // upwards, so the list is in the order of the file names.
            if (voices.sounds(v) && heard.test(static_cast<std::size_t>(v))) both.push_back(v);
        }
        return both;
    }

    ConvertedSong song;
};

std::vector<std::string> stemNames(const std::vector<int>& voices) {
    std::vector<std::string> names;
    for (const int v : voices) names.push_back(stemName(v));
    return names;
}

// Checks the stems in three ways: their names are those of the voices heard, their sum is the
// mixed file at every sample, and each one is what soloing its voice gives.
TEST_F(VoicesRenderTest, StemsAddUpToTheSong) {
    const Result r = run("render -o all.wav --rate 8000 --stems stems");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int> voices = heardOf({});
    // Makes sure that the sum is tested with many voices; with only one or two, rounding errors
    // could hardly add up.
    ASSERT_GE(voices.size(), 8u);
    EXPECT_EQ(namesIn("stems"), stemNames(voices)) << "a stem for each voice heard, and no other";
    const std::vector<std::int16_t> all = readSoundFile("all.wav").samples;
    EXPECT_EQ(all, rendered());
    const auto stems = stemsIn("stems", voices);
    // nullopt means that no sample was found where the stems fail to add up to the song.
    EXPECT_EQ(test::firstStemMismatch(stems, all), std::nullopt);
    for (std::size_t i = 0; i < voices.size(); ++i) {
        EXPECT_EQ(stems[i], rendered(VoiceSelection::soloOf(voices[i]))) << "voice " << voices[i];
    }
    EXPECT_NE(r.out.find("stems/voice01.wav: 0:52\n"), std::string::npos) << r.out;
}

// Which voices --solo and --mute let sound, told as the selection they make.
struct PickCase {
    const char* name;
    const char* options;
    std::vector<int> soloed;  // from 0
    std::vector<int> muted;   // from 0
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class VoicePickTest : public VoicesRenderTest, public ::testing::WithParamInterface<PickCase> {};

// Builds the selection from the case's lists with the setters, then expects the mix, the stem
// names and the sum of the stems all to follow it.
TEST_P(VoicePickTest, WritesTheVoicesPickedAndTheirStems) {
    const PickCase& c = GetParam();
    const Result r =
        run(std::string("render -o picked.wav --rate 8000 --stems picked ") + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    VoiceSelection voices;
    for (const int v : c.soloed) voices.setSoloed(v, true);
    for (const int v : c.muted) voices.setMuted(v, true);
    const std::vector<int> heard = heardOf(voices);

    const std::vector<std::int16_t> picked = readSoundFile("picked.wav").samples;
    EXPECT_EQ(picked, rendered(voices));
    EXPECT_EQ(namesIn("picked"), stemNames(heard));
    EXPECT_EQ(test::firstStemMismatch(stemsIn("picked", heard), picked), std::nullopt);
}

// Lists and repeated options add up the same way. With "--solo 2,5,7 --mute 5" the indexes 1, 4
// and 6 are soloed and 4 is muted, so voices 2 and 7 are left to sound. Soloing the silent
// fifteenth voice still writes picked.wav and makes the folder, but no stem.
INSTANTIATE_TEST_SUITE_P(
    Options, VoicePickTest,
    ::testing::Values(PickCase{"SoloList", "--solo 1,3", {0, 2}, {}},
                      PickCase{"SoloRepeated", "--solo 1 --solo 3", {0, 2}, {}},
                      PickCase{"Mute", "--mute 12", {}, {11}},
                      PickCase{"MuteBeatsSolo", "--solo 2,5,7 --mute 5", {1, 4, 6}, {4}},
                      // The song has no fifteenth voice: every voice it has sounds.
                      PickCase{"MuteASilentVoice", "--mute 15", {}, {14}},
                      PickCase{"SoloASilentVoice", "--solo 15", {14}, {}}),
    CaseName{});

TEST_F(VoicesRenderTest, NormalizeMovesThePeakToMinusOneDecibel) {
    const Result r = run("render -o loud.wav --rate 8000 --normalize");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::int16_t> loud = readSoundFile("loud.wav").samples;
    int peak = 0;
    // Widened to int before taking the absolute value, as -32768 has no positive counterpart in 16
    // bits.
    for (const std::int16_t s : loud) peak = std::max(peak, std::abs(int{s}));
    // -1 dBFS of 32767 is 29203.7.
    EXPECT_NEAR(peak, 29204, 1);
    // Measures the peak at the plain gain of 1, then has the gain worked out from it. The samples
    // must match a render with that gain, so the command has to scale while rendering and not
    // afterwards.
    SongRenderer plain(song, {.sampleRate = kRate});
    EXPECT_EQ(loud, rendered({}, gainToPeak(renderPeak(plain, {}))));
    // The plus sign shows that this song is made louder.
    EXPECT_NE(r.out.find("--normalize: gain +"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", peak -1.0 dBFS\n"), std::string::npos) << r.out;
}

// The gain comes from the peak of the two soloed voices together. Stems normalized each to its own
// peak would lose their balance and no longer add up to the mix.
TEST_F(VoicesRenderTest, NormalizedStemsShareTheSongsGain) {
    const Result r = run("render -o loud.wav --rate 8000 --normalize --solo 1,2 --stems loud");
    ASSERT_EQ(r.status, 0) << r.err;
    VoiceSelection voices;
    voices.setSoloed(0, true);
    voices.setSoloed(1, true);
    // The selection matters here: measuring the whole song would give the peak of another mix.
    SongRenderer plain(song, {.sampleRate = kRate, .voices = voices});
    const double gain = gainToPeak(renderPeak(plain, {}));
    EXPECT_EQ(readSoundFile("loud.wav").samples, rendered(voices, gain));
    EXPECT_EQ(readSoundFile("loud/voice01.wav").samples, rendered(VoiceSelection::soloOf(0), gain));
    EXPECT_EQ(readSoundFile("loud/voice02.wav").samples, rendered(VoiceSelection::soloOf(1), gain));
}

// One gain scaling each file's rounding would let thirteen stems miss the
// song by up to 14 LSB; scaled before the one rounding they add up as
// unscaled stems do.
TEST_F(VoicesRenderTest, NormalizedStemsStillAddUpToTheSong) {
    const Result r = run("render -o loud.wav --rate 8000 --normalize --stems loud");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int> voices = heardOf({});
    ASSERT_GE(voices.size(), 8u);
    // Compares the written files with each other, so it holds whatever gain the command chose.
    EXPECT_EQ(test::firstStemMismatch(stemsIn("loud", voices), readSoundFile("loud.wav").samples),
              std::nullopt);
}

// Stems of voices this render does not write are the person's files: they
// stay, and the render says they are not its own.
TEST_F(VoicesRenderTest, EarlierStemsStayAndAreNamed) {
    ASSERT_EQ(run("render -o all.wav --rate 8000 --stems stems").status, 0);
    // Named like a stem but of another type and for a voice the song does not use, so it has to be
    // recognised by the pattern of its name. The notes file does not fit that pattern and must not
    // be listed.
    writeText("stems/voice16.flac", "an earlier render");
    writeText("stems/notes.txt", "mine");
    const Result r = run("render -o two.wav --rate 8000 --solo 1,2 --stems stems");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string earlier;
    for (const int v : heardOf({})) {
        // Voices 1 and 2 are written anew by this render, so they are not among the files left
        // over.
        if (v < 2) continue;
        // Joins the names as the warning does: "voice03.wav, voice04.wav" and so on, with a comma
        // only between two names.
        earlier += (earlier.empty() ? "" : ", ") + stemName(v);
    }
    // The whole of standard error, so the notes file, or a stem just rewritten, would show up as a
    // difference.
    EXPECT_EQ(r.err, "warning: --stems stems: not written by this render, so left as they were: " +
                         earlier + ", voice16.flac\n");
    EXPECT_TRUE(std::filesystem::exists("stems/voice03.wav"));
    EXPECT_EQ(readText("stems/voice16.flac"), "an earlier render");

    // The counterpart: in a new folder each stem is from this render, so no warning may come.
    const Result again = run("render -o all.wav --rate 8000 --stems fresh");
    EXPECT_EQ(again.err, "") << "a folder of this render's stems alone";
}

// With all sixteen voices muted the peak is zero, and no gain can lift that to the target level.
// The command must take this as a normal result and not fail or divide by the peak.
TEST_F(VoicesRenderTest, NormalizingSilenceLeavesSilence) {
    const Result r =
        run("render -o quiet.wav --rate 8000 --normalize --stems quiet "
            "--mute 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
    ASSERT_EQ(r.status, 0) << r.err;
    const SoundFileContents quiet = readSoundFile("quiet.wav");
    // Muting changes what is heard but not the length: the silent file is as long as the full
    // song.
    EXPECT_EQ(quiet.frames, static_cast<std::int64_t>(rendered().size()));
    EXPECT_TRUE(std::all_of(quiet.samples.begin(), quiet.samples.end(),
                            [](std::int16_t s) { return s == 0; }));
    // Listing a folder that does not exist would throw, so this also shows that the folder was
    // made.
    EXPECT_TRUE(namesIn("quiet").empty()) << "the folder is made, and left empty";
    // The exact text fixes the order of the lines: the song first, then the stems, then the
    // normalizing.
    EXPECT_EQ(r.out,
              "quiet.wav: 0:52\n"
              "--stems quiet: no voice is heard, so there are no stems\n"
              "--normalize: the render is silent and stays so\n");
}

TEST_F(VoicesRenderTest, StemsTakeTheSongsTypeInAFolderMadeForThem) {
    const Result r = run("render -o all.flac --rate 8000 --solo 2 --stems typed/");
    ASSERT_EQ(r.status, 0) << r.err;
    // The type is that of the -o file, not a fixed one, and the slash at the end of the folder
    // name makes no difference.
    EXPECT_EQ(namesIn("typed"), std::vector<std::string>{"voice02.flac"});
    EXPECT_EQ(readSoundFile("typed/voice02.flac").type, SF_FORMAT_FLAC);
    // One line for each file written, the song before its stem.
    EXPECT_EQ(r.out, "all.flac: 0:52\ntyped/voice02.flac: 0:52\n");
}

TEST_F(VoicesRenderTest, StemsGoIntoAFolderThatIsThere) {
    std::filesystem::create_directory("there");
    writeBytes("there/keep.txt", Bytes{'k'});
    const Result r = run("render --rate 8000 --solo 3 --stems there");
    ASSERT_EQ(r.status, 0) << r.err;
    // The file that was there stays, and the stem is added beside it.
    EXPECT_EQ(namesIn("there"), (std::vector<std::string>{"keep.txt", "voice03.wav"}));
}

constexpr const char* kVoicesTaken = "expected voice numbers from 1 to 16, separated by commas\n";

struct VoicesRefusalCase {
    const char* name;
    const char* commandLine;
    int status;
    // A string of its own and not a pointer, because most messages are joined from two parts, and
    // a pointer into such a temporary would be left dangling.
    std::string message;  // the start of what standard error says
};

void PrintTo(const VoicesRefusalCase& c, std::ostream* os) { *os << c.name; }

class VoicesRefusalTest : public VoicesRenderTest,
                          public ::testing::WithParamInterface<VoicesRefusalCase> {};

TEST_P(VoicesRefusalTest, SaysWhyAndWritesNothing) {
    const VoicesRefusalCase& c = GetParam();
    // The file that StemsIntoAFile names as its folder. It exists before the names are listed, so
    // it is not taken for output.
    writeBytes("file.txt", Bytes{'x'});
    const auto before = filesHere();
    const Result r = run(c.commandLine);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << r.err;
    EXPECT_EQ(filesHere(), before);
}

// Numbers outside 1 to 16, signs and fractions all get the same message, while a lone comma counts
// as no value at all. In the last two cases this fixture has made no stems folder, nor the song
// named there, and still the clash is what gets reported. So the names the stems will have must be
// worked out and compared before the song is read or the folder is made.
INSTANTIATE_TEST_SUITE_P(
    Refusals, VoicesRefusalTest,
    ::testing::Values(
        VoicesRefusalCase{"SoloZero", "render --solo 0", 2, std::string("--solo: ") + kVoicesTaken},
        VoicesRefusalCase{"SoloPastSixteen", "render --solo 1,17", 2,
                          std::string("--solo: ") + kVoicesTaken},
        VoicesRefusalCase{"SoloNotANumber", "render --solo one", 2,
                          std::string("--solo: ") + kVoicesTaken},
        VoicesRefusalCase{"SoloNothing", "render --solo ,", 2,
                          "--solo: 1 required VOICES missing\n"},
        VoicesRefusalCase{"MuteNegative", "render --mute -3", 2,
                          std::string("--mute: ") + kVoicesTaken},
        VoicesRefusalCase{"MuteFraction", "render --mute 1.5", 2,
                          std::string("--mute: ") + kVoicesTaken},
        VoicesRefusalCase{"StemsIntoAFile", "render --stems file.txt", 1,
                          "--stems file.txt: is not a folder\n"},
        VoicesRefusalCase{"StemsUnderAMissingFolder", "render --stems missing/stems", 1,
                          "--stems missing/stems: the folder missing does not exist\n"},
        VoicesRefusalCase{"StemOverTheSong", "render stems/voice01.wav -o out.wav --stems stems", 2,
                          "the song stems/voice01.wav and --stems stems/voice01.wav are the same "
                          "file\n"},
        VoicesRefusalCase{"StemOverTheOutput", "render -o stems/voice02.wav --stems stems", 2,
                          "-o stems/voice02.wav and --stems stems/voice02.wav are the same "
                          "file\n"}),
    CaseName{});

}  // namespace
}  // namespace chirpomat::test
