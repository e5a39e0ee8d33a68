// Under a Russian locale the texts written in English come out in Russian
// (po/ru.po), beside the original Russian texts, which stay as they are.
#include <gmock/gmock.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/case_names.h"
#include "support/texts.h"

namespace chirpomat::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// LANG is the weakest of the locale variables, so an LC_ALL or LC_MESSAGES that reached the
// program would win over it. LC_ALL in the list below outranks the others.
const std::vector<std::string> kRussian{"LANG=ru_RU.UTF-8"};
const std::vector<std::string> kCLocale{"LC_ALL=C"};

// Asks the C library to build the locale, which fails with null where it is not installed.
// newlocale only creates an object, so the locale of the test process itself stays as it was.
bool haveRussianLocale() {
    const locale_t russian = ::newlocale(LC_MESSAGES_MASK, "ru_RU.UTF-8", nullptr);
    if (russian == nullptr) return false;
    ::freelocale(russian);
    return true;
}

class RussianLocaleTest : public CliTest {
protected:
    // A skip in SetUp keeps googletest from running the test body, so this one check covers the
    // derived fixtures too. Without the locale the program could not be expected to answer in
    // Russian, and the tests would fail for a reason outside the program.
    void SetUp() override {
        if (!haveRussianLocale()) GTEST_SKIP() << "no ru_RU.UTF-8 locale on this system";
    }
};

// The test also demands that the english text is gone from the Russian output, so a row needs a
// text that is replaced wherever it appears there. A word that stays in both languages, such as an
// option name alone, would not do.
struct RussianRun {
    std::string name;
    std::vector<std::string> args;
    std::string english;  // a text the C locale shows
    std::string russian;  // what the Russian locale shows for it
};

// googletest finds this overload by the type's namespace and prints the row's name in a failure,
// not the whole struct.
void PrintTo(const RussianRun& r, std::ostream* os) { *os << r.name; }

class RussianRunTest : public RussianLocaleTest, public ::testing::WithParamInterface<RussianRun> {
protected:
    // The second song is for the SongAsOutput row, which names it as the report file. The copy
    // runs after the base constructor but before SetUp, so song.mid must already be there once the
    // base is constructed; otherwise copy_file throws.
    RussianRunTest() { std::filesystem::copy_file("song.mid", "song2.mid"); }
};

TEST_P(RussianRunTest, ShowsTheEnglishTextInRussian) {
    const RussianRun& r = GetParam();
    // Both runs work in the same folder, so files left by the first are there for the second.
    const Result original = runProgram(r.args, kCLocale);
    const Result russian = runProgram(r.args, kRussian);
    // The exit status is compared between the runs, not with a fixed number, because the rows mix
    // help requests, which succeed, with errors.
    EXPECT_EQ(russian.status, original.status);
    // Keeps the row honest: if the program stopped writing this English text, the check for its
    // absence below would pass without proving anything. The two streams are joined so that a row
    // need not say which one carries its text.
    EXPECT_THAT(original.out + original.err, HasSubstr(r.english));
    EXPECT_THAT(russian.out + russian.err, HasSubstr(r.russian));
    EXPECT_THAT(russian.out + russian.err, Not(HasSubstr(r.english)));
}

// The arguments lie just outside what each option takes: 300 is above 255, 0 is below 1, and
// 99999999999 is above 2147483647, the largest 32-bit int. SystemReason uses the regular file
// song.mid as a folder, for which the system has its own error text.
INSTANTIATE_TEST_SUITE_P(
    Runs, RussianRunTest,
    ::testing::Values(
        RussianRun{
            "Help", {"--help"}, "Print this help message and exit", "Показать эту справку и выйти"},
        RussianRun{"RenderHelp", {"render", "--help"}, "Each voice sounds", "Каждый голос звучит"},
        RussianRun{"MissingSong", {"convert", "missing.mid"}, "File not found", "Файл не найден"},
        RussianRun{"BadInstrument",
                   {"convert", "song.mid", "--off", "300"},
                   "--off: instrument index must be 0-255, not '300'",
                   "--off: номер инструмента должен быть от 0 до 255, а не \"300\""},
        RussianRun{"BadInteger",
                   {"convert", "song.mid", "--budget", "12x"},
                   "'12x' is not a valid integer value",
                   "\"12x\" — не целое число"},
        RussianRun{"UnknownOption",
                   {"convert", "song.mid", "--bogus"},
                   "Run with --help for more information.",
                   "Подробнее: запустите с --help."},
        RussianRun{"MissingOutputFolder",
                   {"convert", "song.mid", "-o", "none/music.asm"},
                   "-o none/music.asm: the folder none does not exist",
                   "-o none/music.asm: папки none нет"},
        RussianRun{"UnknownPictureType",
                   {"convert", "song.mid", "--picture", "song.gif"},
                   "unknown picture type '.gif'",
                   "неизвестный тип картинки \".gif\""},
        RussianRun{"NotAConvertedSong",
                   {"render", "song.mid", "-o", "song.wav"},
                   "expected ",
                   "ожидается "},
        // CLI11 would say "Value 0 not in range 1 to 1000" in English.
        RussianRun{"FitTopOutOfRange",
                   {"fit", "song.mid", "--top", "0"},
                   "--top: expected a whole number from 1 to 1000",
                   "--top: ожидается целое число от 1 до 1000"},
        RussianRun{"FitBudgetOutOfRange",
                   {"fit", "song.mid", "--budget", "99999999999"},
                   "--budget: expected a whole number of bytes from 0 to 2147483647",
                   "--budget: ожидается целое число байт от 0 до 2147483647"},
        RussianRun{"BatchJobsOutOfRange",
                   {"convert", "song.mid", "--out-dir", "out", "--jobs", "2000"},
                   "--jobs: expected a whole number from 1 to 1024",
                   "--jobs: ожидается целое число от 1 до 1024"},
        // The system's own words, in Cyrillic letters rather than Latin ones.
        RussianRun{"SystemReason",
                   {"convert", "song.mid", "-o", "song.mid/sub/x.asm"},
                   "Not a directory",
                   "Это не каталог"},
        RussianRun{"SongAsOutput",
                   {"convert", "song.mid", "--report=song2.mid"},
                   "--report song2.mid: is a MIDI song, and a song is never overwritten",
                   "--report song2.mid: это MIDI-песня, а песня никогда не перезаписывается"},
        RussianRun{"NotFormat1",
                   {"merge", "song.mid", "merged.mid"},
                   "Not a format-1 song",
                   "Не песня формата 1"}),
    test::CaseName{});

// Every line of the help that describes an option or a command describes it
// in Russian; CLI11's own headings and the option names stay as they are.
TEST_F(RussianLocaleTest, EveryHelpLineIsRussian) {
    // The empty string stands for the program's own help, asked for without a command.
    for (const std::string command :
         {"", "open", "convert", "merge", "render", "settings", "watch"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args;
        // An empty command is left out, since pushing it would hand the program an empty argument
        // before --help.
        if (!command.empty()) args.push_back(command);
        args.push_back("--help");
        const Result help = runProgram(args, kRussian);
        ASSERT_EQ(help.status, 0) << help.err;
        std::istringstream lines(help.out);
        int described = 0;
        // A line counts if it starts with two spaces and has three more in a row somewhere after
        // them. An unindented heading is passed over, while a wrapped description, indented by
        // many spaces, counts and must be Russian too.
        for (std::string line; std::getline(lines, line);) {
            // Options and commands are listed indented, their descriptions after
            // a run of spaces.
            if (!line.starts_with("  ") || line.find("   ", 2) == std::string::npos) continue;
            ++described;
            // EXPECT lets the loop go on, so one run lists each line that is still untranslated.
            EXPECT_TRUE(hasCyrillic(line)) << line;
        }
        // Without this, a change of layout that left no line matching the filter would make the
        // test pass with nothing checked.
        EXPECT_GT(described, 0) << help.out;
    }
}

// Russian counts in three forms; the count of lost notes takes the right one.
struct LossCase {
    std::string name;
    // The number in the texts is this one less sixteen: 17 struck together lose 1, 37 lose 21.
    std::uint8_t notes;  // struck together: sixteen sound
    std::string english;
    std::string russian;
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

class RussianLossTest : public RussianLocaleTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(RussianLossTest, CountsTheLostNotesInRussian) {
    const LossCase& c = GetParam();
    writeBytes("chord.mid", smf(0, 96, {cat({tempoEvent(500000), chord(c.notes), kEndOfTrack})}));
    // The first run saves its settings beside chord.mid and the second starts from them; both are
    // given the same step, so only the locale differs.
    const std::vector<std::string> args{"convert", "chord.mid", "--step", "24"};
    const Result original = runProgram(args, kCLocale);
    const Result russian = runProgram(args, kRussian);
    // Lost notes are a warning, not an error, so the status is still 0.
    ASSERT_EQ(original.status, 0) << original.err;
    ASSERT_EQ(russian.status, 0) << russian.err;
    // The whole error stream is compared, so an additional warning or a missing line end fails the
    // row too.
    EXPECT_EQ(original.err, c.english);
    EXPECT_EQ(russian.err, c.russian);
    // The report itself is the original Russian in both.
    EXPECT_EQ(russian.out, original.out);
}

// The counts cover the three forms and their traps: 1 and 21 take the singular, 2 the form for
// few, 5 the form for many. 11 ends in 1 like 21 but goes with 5, so a rule that looked only at
// the last digit would fail here.
INSTANTIATE_TEST_SUITE_P(
    Counts, RussianLossTest,
    ::testing::Values(
        LossCase{
            "one", 17, "warning: lost 1 voice line (1 note): 1 no-free-voice; in bar 1\n",
            "предупреждение: потеряна 1 строка голосов (1 нота): 1 no-free-voice; в такте 1\n"},
        LossCase{"two", 18, "warning: lost 2 voice lines (2 notes): 2 no-free-voice; in bar 1\n",
                 "предупреждение: потеряны 2 строки голосов (2 ноты): 2 no-free-voice; в такте "
                 "1\n"},
        LossCase{"five", 21, "warning: lost 5 voice lines (5 notes): 5 no-free-voice; in bar 1\n",
                 "предупреждение: потеряно 5 строк голосов (5 нот): 5 no-free-voice; в такте 1\n"},
        LossCase{"eleven", 27,
                 "warning: lost 11 voice lines (11 notes): 11 no-free-voice; in bar 1\n",
                 "предупреждение: потеряно 11 строк голосов (11 нот): 11 no-free-voice; в такте "
                 "1\n"},
        LossCase{"twenty-one", 37,
                 "warning: lost 21 voice lines (21 notes): 21 no-free-voice; in bar 1\n",
                 "предупреждение: потеряна 21 строка голосов (21 нота): 21 no-free-voice; в "
                 "такте 1\n"}),
    test::CaseName{});

}  // namespace
}  // namespace chirpomat::test
