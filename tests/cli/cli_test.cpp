/*
 * Runs the program on a small song and checks what a caller can see: exit status, both output
 * streams and the files left behind. Each test gets its own scratch directory from the fixture, so
 * runs affect each other only inside one test, where a later run starts from the set.txt or
 * music.asm that an earlier one left. The statuses follow one scheme: 0 for success, 1 when the
 * work itself fails, 2 when the command line is wrong. The parameterized suites put one body
 * through a table of cases.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>

#include "cli_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The steps are the divisors of the song's division, 96. The drum's id 164 is 128 plus its note
// number, 0x24 = 36, which keeps drums apart from the melodic instruments. The song has no program
// change, so its piano note is listed under instrument 0.
TEST_F(CliTest, OpenListsInstrumentsStepsAndSpeed) {
    const Result r = run("open song.mid");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\tAcoustic Grand Piano\n164\t[D] Bass Drum 1\n"
              "steps: 1 2 3 4 6 8 12 16 24 32 48 96\nstep: 16\n"
              "Скорость:  98% от оригинала\n");
    EXPECT_EQ(r.err, "");
}

// No set.txt exists beforehand, so the budget saved here is the program's own default. The file's
// second line records the directive: 0 after --db, 1 after --byte.
TEST_F(CliTest, ConvertPrintsStatisticsAndTheReport) {
    const Result r = run("convert song.mid --db");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\tAcoustic Grand Piano  -  1\\1\n164\t[D] Bass Drum 1  -  0\n"
              "Влезло всё:\n1 тактов\n160 байт\n2 секунд\n");
    EXPECT_THAT(readText("music.asm"), StartsWith("fpat0:;0\r\n   db "));
    EXPECT_EQ(readText("set.txt"), "19797\r\n0\r\n");
}

// The instrument ids given to --voices and --off are the ones that open lists. A comma separates
// the voice lines of one instrument, and each line holds five numbers joined by dots. Budget and
// directive must both reach set.txt, and the directive must also show in music.asm.
TEST_F(CliTest, OptionsActAsTheControlsWould) {
    const Result r =
        run("convert song.mid --step 24 --transpose 24 --budget 40000 --byte "
            "--voices 0=0.0.0.0.0,12.0.0.0.0 --off 164");
    ASSERT_EQ(r.status, 0) << r.err;
    // Two lines: one voice each, so per note the counts stay 1.
    EXPECT_EQ(r.out,
              "0\tAcoustic Grand Piano  -  1\\1\n164\t[D] Bass Drum 1  -  0\n"
              "Влезло всё:\n1 тактов\n100 байт\n1 секунд\n");
    EXPECT_EQ(readText("set.txt"), "40000\r\n1\r\n");
    EXPECT_THAT(readText("music.asm"), HasSubstr("fpat1:;0\r\n   .byte 228,23,0,0,16,72\r\n"));
}

TEST_F(CliTest, TemplatesComeFromTheLibrary) {
    // One template in the library's format: a name after '*', then one voice line per row, here
    // 0.0.0.0.0 and 7.0.0.0.0.
    writeBytes("templates.txt",
               {'*', 'T',  'w',  'o', '\r', '\n', '0', '.', '0', '.', '0', '.', '0',  '.',
                '0', '\r', '\n', '7', '.',  '0',  '.', '0', '.', '0', '.', '0', '\r', '\n'});
    Result r = run("convert song.mid --template 0=Two");
    ASSERT_EQ(r.status, 0) << r.err;
    // The plain conversion above takes 160 bytes, so the 12 extra show that the second line was
    // used. The leading newline in the pattern keeps a longer number such as 1172 from matching.
    EXPECT_THAT(r.out, HasSubstr("\n172 байт\n")) << "the template's second line plays too";

    // An unknown template is a failure of the work, not of the command line's form, hence status
    // 1. music.asm still exists from the first run, so its absence can't be tested here.
    r = run("convert song.mid --template 0=Three");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("Three"));
}

// Some Windows editors save a text file with a UTF-8 byte-order mark first;
// the start files and music.asm read as if it were not there.
TEST_F(CliTest, AByteOrderMarkBeforeAStartFileOrMusicAsmIsPassedOver) {
    // Kept as a string of its own because a hex escape takes in all the hex digits after it:
    // written in one literal with "40000", \xBF would run on into the 4.
    const std::string mark = "\xEF\xBB\xBF";
    const auto writeText = [](const char* name, const std::string& text) {
        writeBytes(name, Bytes(text.begin(), text.end()));
    };
    // If the mark counted as text, the budget would not parse as a number and the template's line
    // would not begin with '*'.
    writeText("set.txt", mark + "40000\r\n0\r\n");
    writeText("templates.txt", mark + "*Two\r\n0.0.0.0.0\r\n7.0.0.0.0\r\n");
    Result r = run("convert song.mid --template 0=Two");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_THAT(r.out, HasSubstr("\n172 байт\n")) << "the template's second line plays too";
    EXPECT_THAT(readText("music.asm"), StartsWith("fpat0:;0\r\n   db ")) << "set.txt chose db";
    // The settings are saved back without the mark.
    EXPECT_EQ(readText("set.txt"), "40000\r\n0\r\n");

    // Rendering reads the music.asm that the conversion left. The unmarked file has to be rendered
    // first, because the next step overwrites it with the marked one.
    r = run("render -o plain.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    writeText("music.asm", mark + readText("music.asm"));
    r = run("render -o marked.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes("marked.wav"), readBytes("plain.wav"));
}

TEST_F(CliTest, FailuresGoToStandardErrorWithStatusOne) {
    const Result r = run("open missing.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "File not found: the song missing.mid\n");
}

// The same bad text exits with 2 when given to --budget, but with 1 here, since the command line
// is well formed and only the saved file is wrong.
TEST_F(CliTest, ABrokenBudgetInSetTxtIsNamedWithTheFile) {
    writeBytes("set.txt", {'a', 'b', 'c', '\r', '\n', '1', '\r', '\n'});
    Result r = run("convert song.mid");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "set.txt: the memory budget 'abc' is not a valid integer value\n");
    EXPECT_FALSE(fs::exists("music.asm"));

    // With the budget supplied, the run never depends on the broken line, and saving replaces it,
    // so later runs start from a readable file.
    r = run("convert song.mid --budget 40000");
    EXPECT_EQ(r.status, 0) << "--budget replaces the saved one: " << r.err;
    EXPECT_EQ(readText("set.txt"), "40000\r\n1\r\n");
}

TEST_F(CliTest, MessagesAlongTheWayGoToStandardError) {
    Bytes song = readBytes("song.mid");
    // The file header takes 14 bytes, so the track's "MTrk" sits at offsets 14 to 17 and this
    // changes its last letter.
    song[17] = 'X';
    writeBytes("odd.mid", song);
    const Result r = run("convert odd.mid");
    ASSERT_EQ(r.status, 0);
    // The message is expected twice, and the conversion still succeeds.
    EXPECT_EQ(r.err, "MTrX не то\nMTrX не то\n");
    EXPECT_THAT(r.out, HasSubstr("Влезло всё:"));
}

// Covers missing and surplus operands, an unknown option, an option without its value, ids just
// outside 0 to 255, and two directives that exclude each other. Nothing may reach standard output,
// so a caller that pipes it gets no partial report.
TEST_F(CliTest, MalformedCommandLinesExitWithTwo) {
    for (const char* args :
         {"open", "convert song.mid extra", "convert", "convert song.mid --bogus",
          "convert song.mid --step", "convert song.mid --off 256", "convert song.mid --on -1",
          "convert song.mid --offset 100", "convert song.mid --voices 3",
          "convert song.mid --db --byte", "merge", "merge song.mid",
          "merge song.mid out.mid extra"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args << ": " << r.err;
        EXPECT_EQ(r.out, "") << args;
    }
    // 7 is a proper number but does not divide 96, so the refusal names the steps that do, the
    // same list open prints for this song.
    const Result r = run("convert song.mid --step 7");
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("1 2 3 4 6 8 12 16 24 32 48 96"));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores;
// the text goes to the program unchanged.
struct MalformedNumber {
    const char* name;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
// Without it the parameter would be printed as raw bytes, pointers included, which can differ from
// run to run.
void PrintTo(const MalformedNumber& n, std::ostream* os) { *os << n.name; }

// Every option that takes a number, with every text that is not a 32-bit
// decimal integer.
class MalformedNumberTest
    : public CliTest,
      public ::testing::WithParamInterface<std::tuple<std::string_view, MalformedNumber>> {};

TEST_P(MalformedNumberTest, IsAUsageErrorBeforeAnyFileIsWritten) {
    const auto& [option, number] = GetParam();
    // Calls runProgram() directly because run() splits on whitespace and would lose the empty text
    // and the leading space.
    const Result r = runProgram({"convert", "song.mid", std::string(option), number.text});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith(std::string(option) + ": '" + number.text +
                                  "' is not a valid integer value\n"));
    EXPECT_FALSE(fs::exists("set.txt"));
    EXPECT_FALSE(fs::exists("music.asm"));
}

// Five options times seven texts give 35 tests. The two Int32 cases lie one past each end of the
// 32-bit range.
INSTANTIATE_TEST_SUITE_P(
    Options, MalformedNumberTest,
    ::testing::Combine(
        // As string_view, which a listing prints as its text, not its address.
        ::testing::Values(std::string_view("--step"), std::string_view("--transpose"),
                          std::string_view("--budget"), std::string_view("--start-bar"),
                          std::string_view("--offset")),
        ::testing::Values(MalformedNumber{"Word", "abc"}, MalformedNumber{"Fraction", "1.5"},
                          MalformedNumber{"Empty", ""}, MalformedNumber{"AboveInt32", "2147483648"},
                          MalformedNumber{"BelowInt32", "-2147483649"},
                          MalformedNumber{"LeadingSpace", " 1"},
                          MalformedNumber{"Hexadecimal", "0x10"})),
    [](const auto& param) {
        // Test names allow no dashes: "--start-bar" loses its first two characters, then the inner
        // dash, and with "Word" gives "startbar_Word".
        std::string option(std::get<0>(param.param).substr(2));
        std::erase(option, '-');
        return option + "_" + std::get<1>(param.param).name;
    });

// A value that begins with '-' must be read as the option's number, not as another option.
TEST_F(CliTest, NumbersMayCarryASign) {
    const Result plain = run("convert song.mid --step 24 --transpose 0 --offset 5");
    const Result sign = run("convert song.mid --step +24 --transpose -0 --offset +5");
    ASSERT_EQ(sign.status, 0) << sign.err;
    EXPECT_EQ(sign.out, plain.out);
}

// Both values are valid integers, so they get past the number check and are refused for their
// range; the message still opens with the option's name.
TEST_F(CliTest, OffsetOutsideItsRangeIsAUsageError) {
    for (const char* offset : {"-1", "100"}) {
        const Result r = runProgram({"convert", "song.mid", "--offset", offset});
        EXPECT_EQ(r.status, 2) << offset;
        EXPECT_THAT(r.err, StartsWith("--offset: ")) << offset;
        EXPECT_FALSE(fs::exists("set.txt")) << offset;
    }
}

struct UnreadableStartFile {
    const char* name;
    const char* file;
    const char* command;
    int status;
};

void PrintTo(const UnreadableStartFile& c, std::ostream* os) { *os << c.name; }

// A start-up file that cannot be read is only a warning; the command goes on.
class UnreadableStartFileTest : public CliTest,
                                public ::testing::WithParamInterface<UnreadableStartFile> {};

TEST_P(UnreadableStartFileTest, IsAWarningAndTheCommandGoesOn) {
    // A directory under the file's name exists but can't be read as a file. Unlike removed read
    // permission, this also works when the tests run as root.
    fs::create_directory(GetParam().file);
    const Result r = run(GetParam().command);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    // Only the beginning is compared, because converting with set.txt blocked adds a second
    // warning when the settings are saved.
    EXPECT_THAT(r.err,
                StartsWith(std::string("warning: Not a regular file: ") + GetParam().file + "\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableStartFileTest,
    ::testing::Values(UnreadableStartFile{"SettingsOnOpen", "set.txt", "open song.mid", 0},
                      UnreadableStartFile{"TemplatesOnOpen", "templates.txt", "open song.mid", 0},
                      UnreadableStartFile{"TemplatesOnConvert", "templates.txt", "convert song.mid",
                                          0},
                      // Saving the settings then fails too, and is only a warning as well.
                      UnreadableStartFile{"SettingsOnConvert", "set.txt", "convert song.mid", 0}),
    CaseName{});

struct CommandOnFormat1 {
    const char* name;
    const char* command;
    int status;
};

void PrintTo(const CommandOnFormat1& c, std::ostream* os) { *os << c.name; }

// AA.mid and BB.mid were once the program's own scratch files for a format-1
// song; now they are just files a person may keep beside the song.
class UsersOwnMergeFilesTest : public CliTest,
                               public ::testing::WithParamInterface<CommandOnFormat1> {};

TEST_P(UsersOwnMergeFilesTest, AreLeftAsTheyWere) {
    writeBytes("two.mid", smf(1, 96, {pianoAndDrumTrack(), pianoAndDrumTrack()}));
    Bytes broken = readBytes("two.mid");
    // Cuts the song short inside its last track, so the conversion fails while reading it.
    broken.resize(broken.size() - 10);
    writeBytes("broken.mid", broken);
    const Bytes aa = {'m', 'i', 'n', 'e', ' ', 'A'};
    const Bytes bb = {'m', 'i', 'n', 'e', ' ', 'B'};
    writeBytes("AA.mid", aa);
    writeBytes("BB.mid", bb);

    const Result r = run(GetParam().command);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    EXPECT_EQ(readBytes("AA.mid"), aa);
    EXPECT_EQ(readBytes("BB.mid"), bb);
}

// The commands end at different points: in success, on a template that isn't there, partway
// through the song, and on a bad option. The two files must survive each of these exits.
INSTANTIATE_TEST_SUITE_P(
    Commands, UsersOwnMergeFilesTest,
    ::testing::Values(CommandOnFormat1{"Open", "open two.mid", 0},
                      CommandOnFormat1{"Convert", "convert two.mid", 0},
                      CommandOnFormat1{"ConvertFailingOnATemplate",
                                       "convert two.mid --template 0=Missing", 1},
                      CommandOnFormat1{"ConvertFailingOnTheSong", "convert broken.mid", 1},
                      CommandOnFormat1{"ConvertMalformed", "convert two.mid --budget abc", 2},
                      CommandOnFormat1{"Merge", "merge two.mid merged.mid", 0}),
    CaseName{});

TEST_F(CliTest, HelpAndVersion) {
    Result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("convert"));
    // Asking for help takes precedence over the missing song, which alone would make convert exit
    // with 2.
    r = run("convert --help");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("--takeover"));
    r = run("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("chirpomat 1.0"));
}

}  // namespace
}  // namespace chirpomat::test
