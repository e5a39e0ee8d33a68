// The settings a song is converted with, saved beside it: `convert` starts
// from them and saves what it used, `settings` shows them.
#include "settings/song_settings.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <set>
#include <string>

#include "cli_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kPiano = 0;
// The number is 128 + 36.
constexpr int kBassDrum = 164;  // the drum list's entry for key 36

// Reads the file anew at each call, so the result is what the latest command left there. The
// default path is the name `convert` gives the settings of song.mid.
ConversionRequest savedRequest(const fs::path& path = "song.chirpomat") {
    return readSongSettings(path).request;
}

// The options are pasted into the command line as they stand, so one string may hold several, and
// an empty one means none.
struct OptionsCase {
    const char* name;
    const char* options;
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class SavedOptionsTest : public CliTest, public ::testing::WithParamInterface<OptionsCase> {};

// What one conversion was told, the next one without options does again,
// from the settings file alone.
TEST_P(SavedOptionsTest, SecondConversionWithoutOptionsGivesTheSameResult) {
    // The reports get different names so that the second is surely written by the second run. As
    // the settings text must come out unchanged at the end, it cannot depend on the report's name.
    const Result first =
        run(std::string("convert song.mid --report first.json ") + GetParam().options);
    ASSERT_EQ(first.status, 0) << first.err;
    // Both texts are read now because the file is deleted below and the next conversion saves its
    // settings again.
    const std::string firstAsm = readText("music.asm");
    const std::string settings = readText("song.chirpomat");
    // This holds for the rows without --step as well: a step the program picked by itself is
    // written down like one that was typed.
    EXPECT_TRUE(savedRequest().step) << "the step is saved as it was chosen";
    // set.txt keeps a budget and directives too; the song's file must do without it.
    fs::remove("set.txt");
    // With the old output gone, the comparison below can only succeed if the second run writes the
    // file itself.
    fs::remove("music.asm");

    const Result second = run("convert song.mid --report second.json");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(readText("music.asm"), firstAsm);
    EXPECT_EQ(readText("second.json"), readText("first.json"));
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(readText("song.chirpomat"), settings);
}

// None checks the choices the program makes alone; the other rows each give options that the
// settings file must carry over. In InstrumentEdits instrument 0 gets two voice lines, split by
// the comma, each of five numbers joined by dots, and the bass drum is switched off.
INSTANTIATE_TEST_SUITE_P(
    Options, SavedOptionsTest,
    ::testing::Values(OptionsCase{"None", ""},
                      OptionsCase{"StepAndTransposition", "--step 48 --transpose -5"},
                      OptionsCase{"BudgetAndDirectives", "--budget 120 --db"},
                      OptionsCase{"StartBarOffsetTakeover", "--start-bar 1 --offset 50 --takeover"},
                      OptionsCase{"NoDrums", "--no-drums"},
                      OptionsCase{"DrumsOnly", "--drums-only"},
                      OptionsCase{"InstrumentEdits", "--voices 0=0.0.0.0.0,7.0.0.0.0 --off 164"}),
    CaseName{});

// The switches here are the opposite of a default ConversionRequest: db directives, drums only,
// takeover on, instrument 0 off. A key that was ignored on reading would therefore change the
// request.
constexpr std::string_view kSaved =
    "step = 48\ntransposition = 5\nbudget = 5000\ndirectives = \"db\"\n"
    "drums_only = true\ntakeover = true\n"
    "[[instrument]]\nindex = 0\nuse = false\nlines = [\"1.2.3.4.5\"]\n";

TEST_F(CliTest, ConversionUsesTheSavedSettings) {
    writeText("song.chirpomat", kSaved);
    const Result saved = run("convert song.mid");
    ASSERT_EQ(saved.status, 0) << saved.err;
    // Must be read before the next run, which writes to the same music.asm.
    const std::string savedAsm = readText("music.asm");
    // Spells each key of kSaved as an option. Without --no-settings this run would start from the
    // saved file, and the comparison could pass even if an option did nothing.
    const Result typed =
        run("convert song.mid --no-settings --step 48 --transpose 5 --budget 5000 --db "
            "--drums-only --takeover --off 0 --voices 0=1.2.3.4.5");
    ASSERT_EQ(typed.status, 0) << typed.err;
    EXPECT_EQ(readText("music.asm"), savedAsm);
    EXPECT_EQ(typed.out, saved.out);
}

TEST_F(CliTest, OptionsOverrideTheSavedSettingsAndAreSaved) {
    writeText("song.chirpomat", kSaved);
    // Each option here answers one key of kSaved, except the voice lines, which no option touches.
    const Result r =
        run("convert song.mid --step 24 --transpose 2 --budget 6000 --byte --all-channels "
            "--no-takeover --on 0");
    ASSERT_EQ(r.status, 0) << r.err;
    // Starting from a default request also checks the switches: --byte, --all-channels,
    // --no-takeover and --on 0 must bring the saved values back to the defaults.
    ConversionRequest expected;
    expected.step = 24;
    expected.transposition = 2;
    expected.budget = 6000;
    // These lines can only come from the file. They were saved for an instrument that was off and
    // must survive its being switched on.
    expected.instruments[kPiano].lines = {{1, 2, 3, 4, 5}};
    EXPECT_EQ(savedRequest(), expected);
    // set.txt holds the budget on its first line and the directives on its second, 1 for --byte
    // and 0 for db, with CRLF line ends.
    EXPECT_EQ(readText("set.txt"), "6000\r\n1\r\n");

    const std::string overridden = readText("music.asm");
    // The switches from the first run are not repeated, since they only return to what a
    // conversion without settings does.
    ASSERT_EQ(
        run("convert song.mid --no-settings --step 24 --transpose 2 --voices 0=1.2.3.4.5").status,
        0);
    EXPECT_EQ(readText("music.asm"), overridden);
}

// A drum switch saved in the file, then a drum option given over it: the
// conversion is the one the options alone give, with the file left out.
struct DrumSwitchCase {
    const char* name;
    const char* saved;       // the switches song.chirpomat holds
    const char* option;      // the option given over them; empty: none
    const char* equivalent;  // the options that convert the same with --no-settings
};

void PrintTo(const DrumSwitchCase& c, std::ostream* os) { *os << c.name; }

class DrumSwitchOverSavedTest : public CliTest,
                                public ::testing::WithParamInterface<DrumSwitchCase> {};

TEST_P(DrumSwitchOverSavedTest, ConvertsAsTheOptionsAloneDo) {
    const DrumSwitchCase& c = GetParam();
    writeText("song.chirpomat", c.saved);
    // The two runs write to different files, so neither can overwrite what the other is compared
    // with.
    const Result over = run(std::string("convert song.mid -o over.asm ") + c.option);
    ASSERT_EQ(over.status, 0) << over.err;
    // The run above leaves song.chirpomat in place, so --no-settings is needed to keep its
    // switches out of this one.
    const Result alone =
        run(std::string("convert song.mid --no-settings -o alone.asm ") + c.equivalent);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(readText("over.asm"), readText("alone.asm"));
    // The outputs are equal although the -o names differ, so the printed text must not mention the
    // output file.
    EXPECT_EQ(over.out, alone.out);
}

constexpr const char* kDrumsOff = "drums = false\ndrums_only = false\n";
constexpr const char* kDrumsOnly = "drums = true\ndrums_only = true\n";
constexpr const char* kEveryChannel = "drums = true\ndrums_only = false\n";

// Three saved states, each with four options and with none, make fifteen rows. --drums and
// --all-channels each undo one switch only: over drums off, --all-channels still converts without
// drums, and over drums only, --drums still converts the drums alone. --no-drums and --drums-only
// settle both switches, whatever was saved.
INSTANTIATE_TEST_SUITE_P(
    Switches, DrumSwitchOverSavedTest,
    ::testing::Values(
        DrumSwitchCase{"DrumsOffThenDrums", kDrumsOff, "--drums", ""},
        DrumSwitchCase{"DrumsOffThenNoDrums", kDrumsOff, "--no-drums", "--no-drums"},
        DrumSwitchCase{"DrumsOffThenDrumsOnly", kDrumsOff, "--drums-only", "--drums-only"},
        DrumSwitchCase{"DrumsOffThenAllChannels", kDrumsOff, "--all-channels", "--no-drums"},
        DrumSwitchCase{"DrumsOffThenNone", kDrumsOff, "", "--no-drums"},
        DrumSwitchCase{"DrumsOnlyThenDrums", kDrumsOnly, "--drums", "--drums-only"},
        DrumSwitchCase{"DrumsOnlyThenNoDrums", kDrumsOnly, "--no-drums", "--no-drums"},
        DrumSwitchCase{"DrumsOnlyThenDrumsOnly", kDrumsOnly, "--drums-only", "--drums-only"},
        DrumSwitchCase{"DrumsOnlyThenAllChannels", kDrumsOnly, "--all-channels", ""},
        DrumSwitchCase{"DrumsOnlyThenNone", kDrumsOnly, "", "--drums-only"},
        DrumSwitchCase{"EveryChannelThenDrums", kEveryChannel, "--drums", ""},
        DrumSwitchCase{"EveryChannelThenNoDrums", kEveryChannel, "--no-drums", "--no-drums"},
        DrumSwitchCase{"EveryChannelThenDrumsOnly", kEveryChannel, "--drums-only", "--drums-only"},
        DrumSwitchCase{"EveryChannelThenAllChannels", kEveryChannel, "--all-channels", ""},
        DrumSwitchCase{"EveryChannelThenNone", kEveryChannel, "", ""}),
    CaseName{});

// The rows above only tell the switches apart if the song converts
// differently under each.
TEST_F(CliTest, TheDrumSwitchesGiveThreeDifferentConversions) {
    // A set drops equal texts, so its size is 3 only if no two conversions are alike.
    std::set<std::string> conversions;
    for (const char* options : {"", "--no-drums", "--drums-only"}) {
        // Without --no-settings each run would inherit the switch saved by the one before.
        ASSERT_EQ(run(std::string("convert song.mid --no-settings ") + options).status, 0);
        conversions.insert(readText("music.asm"));
    }
    EXPECT_EQ(conversions.size(), 3U);
}

TEST_F(CliTest, NoSettingsNeitherReadsNorWritesTheFile) {
    // A non-default option is given, so there would be something to save.
    const Result fresh = run("convert song.mid --no-settings --takeover");
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(fs::exists("song.chirpomat"));

    // The text is not valid TOML, so a run that parsed it would fail. Success shows the file was
    // not read, and the unchanged text shows it was not written.
    writeText("song.chirpomat", "not = [toml\n");
    const Result past = run("convert song.mid --no-settings");
    ASSERT_EQ(past.status, 0) << past.err;
    EXPECT_EQ(readText("song.chirpomat"), "not = [toml\n");
}

// A typo in a file edited by hand: the command names the line and leaves
// every file as it was.
TEST_F(CliTest, MisspeltSettingFailsNamingItsLineAndWritesNothing) {
    const std::string typo = "# by hand\nstep = 24\ntranpose = 3\n";
    writeText("song.chirpomat", typo);
    // Placeholder contents that no conversion would write, so a rewrite of either file shows at
    // the end.
    writeText("music.asm", "earlier");
    writeText("set.txt", "123\r\n1\r\n");
    // `convert` gets a budget because that would otherwise change set.txt; `settings` must refuse
    // the file with the same words.
    for (const char* command : {"convert song.mid --budget 4000", "settings song.mid"}) {
        const Result r = run(command);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "song.chirpomat:3: unknown key \"tranpose\"\n") << command;
        EXPECT_EQ(r.out, "") << command;
    }
    // Compares the complete list of files, so a stray temporary or partial output fails as well.
    // out.txt and err.txt come from the fixture, not from the commands under test.
    EXPECT_EQ(filesHere(), (std::set<std::string>{"song.mid", "song.chirpomat", "music.asm",
                                                  "set.txt", "out.txt", "err.txt"}));
    EXPECT_EQ(readText("song.chirpomat"), typo);
    EXPECT_EQ(readText("music.asm"), "earlier");
    EXPECT_EQ(readText("set.txt"), "123\r\n1\r\n");
}

// The editor would read each of these as numbers nobody typed, and the
// conversion would save them back in place of the typo.
TEST_F(CliTest, TypoInAVoiceLineFailsAndIsNotSavedBack) {
    // A trailing blank, a # that is plain text inside a TOML string, commas in place of dots, and
    // a number too large for 32 bits. In each the five numbers can still be made out, which is why
    // a lenient reader would accept them.
    for (const char* line :
         {"0.0.0.0.1 ", "12.0.0.0.0 # octave up", "0, 0, 0, 0, 1", "999999999999.0.0.0.0"}) {
        const std::string typo =
            std::string("[[instrument]]\nindex = 0\nlines = [\"") + line + "\"]\n";
        writeText("song.chirpomat", typo);
        const Result r = run("convert song.mid");
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_EQ(r.err, "song.chirpomat:3: \"lines\": \"" + std::string(line) +
                             "\" is not a voice line of five numbers, "
                             "shift.minvel.pitchbyte.delay.maxlen\n");
        EXPECT_EQ(readText("song.chirpomat"), typo);
    }
}

TEST_F(CliTest, FailedConversionSavesNoSettings) {
    // The header breaks off after two of the four bytes of its length.
    writeBytes("broken.mid", {'M', 'T', 'h', 'd', 0, 0});
    EXPECT_EQ(run("convert broken.mid").status, 1);
    EXPECT_FALSE(fs::exists("broken.chirpomat"));

    // The same broken song now takes the place of one that has settings. overwrite_existing is
    // needed because song.mid already exists, and copy_file would throw.
    fs::copy_file("broken.mid", "song.mid", fs::copy_options::overwrite_existing);
    writeText("song.chirpomat", "step = 48\n");
    EXPECT_EQ(run("convert song.mid").status, 1);
    EXPECT_EQ(readText("song.chirpomat"), "step = 48\n");
}

TEST_F(CliTest, SettingsCommandPrintsWhatConvertWouldUseAndSave) {
    // The second line, 0, stands for db, as the directives checked below show.
    writeText("set.txt", "12345\r\n0\r\n");
    const Result defaults = run("settings song.mid");
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    EXPECT_FALSE(fs::exists("song.chirpomat")) << "settings writes nothing";
    // What `settings` prints is itself a valid settings file, so it can be parsed by the same
    // reader.
    const ConversionRequest shown = parseSongSettings(defaults.out, "out.txt").request;
    EXPECT_EQ(shown.budget, 12345);
    EXPECT_EQ(shown.directives, ByteDirectives::db);
    EXPECT_EQ(shown.step, 16) << "the step Open chooses";

    // A partial file: the keys it leaves out must be filled in the same way by both commands.
    writeText("song.chirpomat", "transposition = 3\n[[instrument]]\nindex = 164\nuse = false\n");
    // `settings` has to run before `convert`, which rewrites the file. The other way round, it
    // would only echo what had just been saved.
    const Result saved = run("settings song.mid");
    ASSERT_EQ(saved.status, 0) << saved.err;
    ASSERT_EQ(run("convert song.mid").status, 0);
    EXPECT_EQ(readText("song.chirpomat"), saved.out);
    EXPECT_FALSE(savedRequest().instruments[kBassDrum].use);
}

TEST_F(CliTest, SettingsOptionNamesAnotherFile) {
    const Result first = run("convert song.mid --settings tune.toml --transpose 4");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_FALSE(fs::exists("song.chirpomat"));
    EXPECT_EQ(savedRequest("tune.toml").transposition, 4);

    // No transposition is given this time, so the 4 must come from tune.toml and be saved there
    // again.
    ASSERT_EQ(run("convert song.mid --settings tune.toml").status, 0);
    EXPECT_EQ(savedRequest("tune.toml").transposition, 4);
    const Result shown = run("settings song.mid --settings tune.toml");
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The printed text equals the saved file byte for byte, under this name too.
    EXPECT_EQ(shown.out, readText("tune.toml"));
}

// A musician mutes the piano for a while: its lines stay in the file,
// marked absent, and come back with it. The warning comes when the song
// stops playing it, not at every conversion after.
TEST_F(CliTest, InstrumentsTheSongStopsPlayingKeepTheirSettingsUntilItPlaysThemAgain) {
    // Three kinds of entry: 5 is switched off and not played by the song, 0 has two voice lines,
    // and 40 is named with nothing set. The entries are out of order on purpose of the checks
    // below, which expect them sorted by index.
    const std::string file =
        "[[instrument]]\nindex = 5\nuse = false\n"
        "[[instrument]]\nindex = 0\nlines = [\"12.0.0.0.0\", \"0.40.0.2.3\"]\n"
        "[[instrument]]\nindex = 40\n";
    writeText("song.chirpomat", file);
    ASSERT_EQ(run("convert song.mid").status, 0);
    // Kept to compare with the last conversion, once the piano is back.
    const std::string withLines = readText("music.asm");
    const std::vector<VoiceLine> lines = {{12, 0, 0, 0, 0}, {0, 40, 0, 2, 3}};
    const Bytes song = readBytes("song.mid");

    // The drum alone: the piano muted.
    writeBytes("song.mid",
               smf(0, 96, {{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x99, 0x24,
                            0x40, 0x83, 0x00, 0x89, 0x24, 0x40, 0x00, 0xFF, 0x2F, 0x00}}));
    // The first conversion saved its own text over this one, with 5 already marked absent.
    // Starting from the original again makes both 0 and 5 news, so the warning must name them
    // both.
    writeText("song.chirpomat", file);
    const Result muted = run("convert song.mid");
    ASSERT_EQ(muted.status, 0) << muted.err;
    // Instrument 40 is not in the warning, because its entry held no settings to keep. Only a part
    // of the error stream is matched, which leaves room for other warnings.
    EXPECT_THAT(muted.err, HasSubstr("warning: song.chirpomat: the song does not play these "
                                     "instruments now; their settings are kept for when it "
                                     "plays them again: 0 (Acoustic Grand Piano), 5 (Electric "
                                     "Piano 2)\n"));
    const SongSettings kept = readSongSettings("song.chirpomat");
    // The empty entry for 40 is dropped, and the drum, which the song plays, is added although the
    // file did not name it.
    EXPECT_EQ(kept.instrumentsNamed, (std::vector<int>{kPiano, 5, kBassDrum}));
    EXPECT_EQ(kept.instrumentsAbsent, (std::vector<int>{kPiano, 5}));
    EXPECT_EQ(kept.request.instruments[kPiano].lines, lines);
    EXPECT_FALSE(kept.request.instruments[5].use);

    const std::string keptText = readText("song.chirpomat");
    // The absent marks are now in the file, so neither command may warn again or change the text.
    // The word "kept" is looked for because it appears in the warning.
    for (const char* command : {"convert song.mid", "settings song.mid"}) {
        const Result again = run(command);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_THAT(again.err, Not(HasSubstr("kept"))) << command;
        EXPECT_EQ(readText("song.chirpomat"), keptText) << command;
    }
    EXPECT_EQ(run("settings song.mid").out, keptText);

    // Puts the original song back, with the piano in it.
    writeBytes("song.mid", song);
    const Result back = run("convert song.mid");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_THAT(back.err, Not(HasSubstr("kept")));
    // The voice lines took part again: the output is the same as before the piano was muted.
    EXPECT_EQ(readText("music.asm"), withLines);
    const SongSettings played = readSongSettings("song.chirpomat");
    EXPECT_EQ(played.instrumentsNamed, (std::vector<int>{kPiano, 5, kBassDrum}));
    // The piano loses its mark as soon as it is played, while 5 keeps both its entry and its mark.
    EXPECT_EQ(played.instrumentsAbsent, std::vector<int>{5}) << "still not played";
    EXPECT_EQ(played.request.instruments[kPiano].lines, lines);
}

TEST_F(CliTest, SavedStepTheSongDoesNotOfferFailsNamingTheFile) {
    // The steps offered are the divisors of 96, and 7 does not divide it.
    writeText("song.chirpomat", "step = 7\n");
    const Result r = run("convert song.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "song.chirpomat: step 7 is not offered for this song; steps: 1 2 3 4 6 8 12 16 24 "
              "32 48 96\n");
    EXPECT_FALSE(fs::exists("music.asm"));
    // A step given as an option takes the place of the saved one before it is judged, so the bad
    // value does not block the run and 24 is saved over it.
    const Result given = run("convert song.mid --step 24");
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(savedRequest().step, 24);
}

// Open tells it in the words convert fails with, and opens at the step it
// would choose without the file.
TEST_F(CliTest, OpenWarnsOfASavedStepTheSongDoesNotOffer) {
    // Run before the file exists, to have the output of a plain opening to compare with.
    const Result plain = run("open song.mid");
    ASSERT_EQ(plain.status, 0) << plain.err;
    writeText("song.chirpomat", "step = 7\n");
    const Result r = run("open song.mid");
    ASSERT_EQ(r.status, 0) << r.err;
    // Unlike `convert`, this is a warning with status 0, and it adds the step used in place of 7.
    EXPECT_EQ(r.err,
              "warning: song.chirpomat: step 7 is not offered for this song; steps: 1 2 3 4 6 8 "
              "12 16 24 32 48 96; the song opens at step 16\n");
    EXPECT_EQ(r.out, plain.out);
    EXPECT_THAT(r.out, HasSubstr("\nstep: 16\n"));
    // `open` leaves the bad value in the file; it does not save the step it chose.
    EXPECT_EQ(readText("song.chirpomat"), "step = 7\n");
}

}  // namespace
}  // namespace chirpomat::test
