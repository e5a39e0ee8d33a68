/*
 * Checks that the settings text written for a song reads back to the request it came from, and
 * that faulty text is refused with a message naming the file, the line and the key.
 * songSettingsText turns a request, the notes played and the instruments kept into text, and
 * parseSongSettings turns such text into a request with lists of the instruments named and absent.
 * Tables of cases feed the round trip, the faults and the voice lines that are accepted, all on
 * strings in memory, where the file name passed along serves the messages. The last tests write
 * and read files in a scratch directory.
 */
#include "settings/song_settings.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/errors.h"
#include "instruments/instrument_table.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

using Notes = std::array<std::int32_t, kInstrumentCount>;

// The ends of the 32-bit range, -2147483648 and 2147483647. The lowest is the harder one to read
// back, since its digits without the sign exceed the highest value by one.
constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();

// The tests treat a nonzero count as played, so 1 is enough. An index must lie from 0 to
// kInstrumentCount - 1, because operator[] on the array checks no bounds. The order of the indices
// leaves no trace: {36, 0} and {0, 36} give the same array.
Notes played(std::initializer_list<int> indices) {
    Notes notes{};
    for (const int index : indices) notes[static_cast<std::size_t>(index)] = 1;
    return notes;
}

// Catches SongSettingsError alone, so an exception of another type escapes and fails the calling
// test. The text returned when nothing is thrown matches none of the expected messages, which
// makes wrongly accepted input show up as a plain mismatch.
std::string errorOf(std::string_view text) {
    try {
        parseSongSettings(text, "song.chirpomat");
    } catch (const SongSettingsError& e) {
        return e.what();
    }
    return "read without error";
}

// The notes decide which instruments count as played, and kept adds others to the file. A case
// that leaves kept out has no absent instruments, because the member's initializer clears the
// flags.
struct RoundTripCase {
    const char* name;
    ConversionRequest request;
    Notes notes;
    InstrumentFlags kept{};  // instruments the song does not play, kept in the file
};

// GoogleTest finds this overload through the type's namespace, so it must stay in the same
// namespace as RoundTripCase. Without it a failing case would be shown as a dump of bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// drumsOnly keeps its default here, because the parser refuses drums_only = true beside drums =
// false and the text could not be read back. drumsOnly() covers that setting in a request of its
// own. The offset of 99 is the highest the parser accepts.
ConversionRequest everySettingChanged() {
    ConversionRequest r;
    r.step = 3;
    r.transposition = -12;
    r.budget = 1;
    r.startBar = 7;
    r.offsetPercent = 99;
    r.directives = ByteDirectives::db;
    r.drums = false;
    r.takeover = true;
    // The first voice line puts both ends of the 32-bit range at its outer positions, and the
    // second is negative in all five, so a lost sign or a narrower type shows in the round trip.
    r.instruments[0] = {false, {{kLowest, 0, 1, 2, kHighest}, {-1, -2, -3, -4, -5}}, "Bass"};
    // Fills the list exactly to its limit. One line more would be dropped by the writer, and the
    // request read back would no longer equal this one.
    r.instruments[35].lines.assign(kMaxVoiceLines, VoiceLine{12, 100, 255, 3, 0});
    r.instruments[200] = {true, {}, ""};
    return r;
}

// Step and start bar take the highest number the parser accepts and transposition the lowest, so
// the round trip fails if the writer or the parser clamps or wraps them.
ConversionRequest extremes() {
    ConversionRequest r;
    r.step = kHighest;
    r.transposition = kLowest;
    r.budget = kLeastBudget;
    r.startBar = kHighest;
    return r;
}

// drums stays true by default, which drums_only = true needs to be accepted. The budget takes its
// upper end here, as extremes() takes kLeastBudget.
ConversionRequest drumsOnly() {
    ConversionRequest r;
    r.drumsOnly = true;
    r.budget = kHighest;
    return r;
}

ConversionRequest templateNeedingEscapes() {
    ConversionRequest r;
    // A double-quoted TOML string must escape the quote, the backslash and the control character
    // 0x7f, while the Cyrillic letters may stand as UTF-8. The space after \x7f also ends the C++
    // hex escape, which would otherwise take in a following digit or a letter from a to f.
    r.instruments[255].templateName = "Say \"hi\" \\ to\ta bell \x7f Бас";
    // The round trip plays 255 alone for this request, so instrument 0 must read back with its
    // default template.
    r.instruments[0].templateName = "not played, not written";
    return r;
}

// Each case is written, read and written again by the one test below, so a new setting is covered
// by adding it to a request above.
class SongSettingsRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// What the file gives back is what was written, for every instrument it
// lists: those the song plays and those kept while it does not, which it
// marks absent; the others keep their defaults.
TEST_P(SongSettingsRoundTrip, GivesBackTheRequestItWasWrittenFrom) {
    const RoundTripCase& c = GetParam();
    const std::string text = songSettingsText(c.request, c.notes, c.kept);
    const SongSettings read = parseSongSettings(text, "song.chirpomat");

    // Starts from the whole request and puts back to their defaults the instruments the file does
    // not list. Settings of the song as a whole are expected unchanged even when no instrument is
    // played.
    ConversionRequest expected = c.request;
    const auto defaults = defaultInstruments();
    std::vector<int> named;
    std::vector<int> absent;
    for (std::size_t i = 0; i < kInstrumentCount; ++i) {
        // For the case AbsentKept, which plays 35 and keeps 0 and 200, the loop gives named = {0,
        // 35, 200} and absent = {0, 200}. An instrument both played and kept would be named but
        // not absent.
        const bool playing = c.notes[i] != 0;
        if (playing || c.kept[i]) named.push_back(static_cast<int>(i));
        if (!playing && c.kept[i]) absent.push_back(static_cast<int>(i));
        if (!playing && !c.kept[i]) expected.instruments[i] = defaults[i];
    }
    EXPECT_EQ(read.request, expected) << text;
    // Comparing vectors checks the order too. The loop collects indices upwards, so the writer has
    // to list instruments by rising index, played and absent ones mixed.
    EXPECT_EQ(read.instrumentsNamed, named);
    EXPECT_EQ(read.instrumentsAbsent, absent);
    // Writing what was read, with the absent instruments as the kept ones, must give the same text
    // byte for byte. A setting that drifted a little on each save would show here.
    EXPECT_EQ(songSettingsText(read.request, c.notes, instrumentFlags(absent)), text);
}

// NothingPlayed and NothingPlayedAllKept write the same request without a note. The first must
// yield a file with no instrument at all, so 0, 35 and 200 come back as defaults; the second lists
// the three as absent and keeps their changes. Extremes plays 1 and 128, which are at their
// defaults: a played instrument is listed even when nothing in it was changed.
INSTANTIATE_TEST_SUITE_P(
    Requests, SongSettingsRoundTrip,
    ::testing::Values(
        RoundTripCase{"Defaults", ConversionRequest{}, played({0})},
        RoundTripCase{"EverySettingChanged", everySettingChanged(), played({0, 35, 200})},
        RoundTripCase{"Extremes", extremes(), played({1, 128})},
        RoundTripCase{"DrumsOnly", drumsOnly(), played({128})},
        RoundTripCase{"TemplateNeedingEscapes", templateNeedingEscapes(), played({255})},
        RoundTripCase{"NothingPlayed", everySettingChanged(), Notes{}},
        RoundTripCase{"AbsentKept", everySettingChanged(), played({35}),
                      instrumentFlags(std::vector<int>{0, 200})},
        RoundTripCase{"NothingPlayedAllKept", everySettingChanged(), Notes{},
                      instrumentFlags(std::vector<int>{0, 35, 200})}),
    test::CaseName{});

// The file is kept beside the song and read by people, so its layout is
// part of what the program promises.
TEST(SongSettingsText, IsLaidOutForPeople) {
    // The request sets the step, which is left out of the text when unset, and gives instruments 0
    // and 33 two voice lines and 36 its single default. Two lines are laid out one to a row with a
    // comma after each, while a single line stays on the row of its key.
    ConversionRequest r;
    r.step = 24;
    r.instruments[0].lines = {{0, 0, 0, 0, 0}, {12, 64, 2, 1, 8}};
    r.instruments[0].templateName = "Organ";
    r.instruments[36].use = false;
    r.instruments[33].lines = {{12, 0, 0, 0, 0}, {0, 40, 0, 2, 3}};
    // The file lists 0, 33, 36 by index, with the kept 33 between the two played ones and alone in
    // carrying the absent key. The whole text is compared, so a change to the heading, the order
    // of keys or a default such as the budget of 19797 has to be made here too.
    EXPECT_EQ(songSettingsText(r, played({36, 0}), instrumentFlags(std::vector<int>{33})),
              "# Chirpomat's settings for the song of the same name beside this file.\n"
              "# Opening the song in the window and `chirpomat convert` start from them,\n"
              "# and every successful conversion writes them anew. A key left out takes\n"
              "# its default. Each of an instrument's lines starts one voice for each of\n"
              "# its notes: shift.minvel.pitchbyte.delay.maxlen. An instrument marked\n"
              "# absent is one the song does not play now, kept for when it does again.\n"
              "format = 1\n"
              "step = 24\n"
              "transposition = 0\n"
              "budget = 19797\n"
              "start_bar = 0\n"
              "offset = 0\n"
              "directives = \".byte\"\n"
              "drums = true\n"
              "drums_only = false\n"
              "takeover = false\n"
              "\n"
              "[[instrument]]\n"
              "index = 0\n"
              "name = \"Acoustic Grand Piano\"\n"
              "use = true\n"
              "lines = [\n"
              "    \"0.0.0.0.0\",\n"
              "    \"12.64.2.1.8\",\n"
              "]\n"
              "template = \"Organ\"\n"
              "\n"
              "[[instrument]]\n"
              "index = 33\n"
              "name = \"Electric Bass (finger)\"\n"
              "absent = true\n"
              "use = true\n"
              "lines = [\n"
              "    \"12.0.0.0.0\",\n"
              "    \"0.40.0.2.3\",\n"
              "]\n"
              "template = \"\"\n"
              "\n"
              "[[instrument]]\n"
              "index = 36\n"
              "name = \"" +
                  std::string(instrumentName(36)) +
                  "\"\n"
                  "use = false\n"
                  "lines = [\"0.0.0.0.0\"]\n"
                  "template = \"\"\n");
}

TEST(SongSettingsText, LeavesOutAStepNotChosenAndLinesTheEditorWouldNotKeep) {
    ConversionRequest r;
    // The parser's limit is 16 lines, so this makes 20, of which the writer must keep the first
    // 16. If it wrote them all, the parser would refuse the file the program itself had made.
    r.instruments[5].lines.assign(kMaxVoiceLines + 4, VoiceLine{1, 2, 3, 4, 5});
    const std::string text = songSettingsText(r, played({5}), {});
    // The search runs over the whole text, including the heading comment, so the test also fails
    // if the word "step" ever enters that heading.
    EXPECT_EQ(text.find("step"), std::string::npos);
    const SongSettings read = parseSongSettings(text, "song.chirpomat");
    EXPECT_FALSE(read.request.step);
    EXPECT_EQ(read.request.instruments[5].lines,
              std::vector<VoiceLine>(kMaxVoiceLines, VoiceLine{1, 2, 3, 4, 5}));
}

// A file keeps an instrument the song does not play only where it would
// lose something: settings other than the instrument's defaults.
TEST(KeptWhileAbsent, KeepsTheChangedSettingsOfNamedInstrumentsTheSongDoesNotPlay) {
    // Three conditions must hold together: the instrument is named, not played and changed. 2, 3
    // and 4 each miss exactly one of them, so dropping a condition from keptWhileAbsent would add
    // its index to the result.
    ConversionRequest r;
    r.instruments[1].lines = {{12, 0, 0, 0, 0}};  // named, not played, changed: kept
    r.instruments[2].use = false;                 // named, played: listed as played
    r.instruments[4].templateName = "Organ";      // changed, never named: not the file's
    // 3, named, not played, at its defaults: nothing to keep
    const InstrumentFlags kept =
        keptWhileAbsent(r, played({2}), instrumentFlags(std::vector<int>{1, 2, 3}));
    EXPECT_EQ(kept, instrumentFlags(std::vector<int>{1}));
}

// Both instruments are named, but only the one marked true is listed as absent. The mark does not
// stop the settings from being read: the voice line of 33 arrives in the request as for a played
// instrument.
TEST(ParseSongSettings, ReadsTheAbsentMarkAsAMarkOnly) {
    const SongSettings read = parseSongSettings(
        "[[instrument]]\nindex = 33\nabsent = true\nlines = [\"12.0.0.0.0\"]\n"
        "[[instrument]]\nindex = 34\nabsent = false\n",
        "song.chirpomat");
    EXPECT_EQ(read.instrumentsNamed, (std::vector<int>{33, 34}));
    EXPECT_EQ(read.instrumentsAbsent, std::vector<int>{33});
    EXPECT_EQ(read.request.instruments[33].lines, (std::vector<VoiceLine>{{12, 0, 0, 0, 0}}));
    EXPECT_EQ(errorOf("[[instrument]]\nindex = 33\nabsent = 1\n"),
              "song.chirpomat:3: \"absent\" must be true or false");
}

TEST(ParseSongSettings, TakesTheDefaultForEveryKeyLeftOut) {
    // Empty text is a valid file, not a fault. It gives the default request and names no
    // instrument.
    const SongSettings empty = parseSongSettings("", "song.chirpomat");
    EXPECT_EQ(empty.request, ConversionRequest{});
    EXPECT_TRUE(empty.instrumentsNamed.empty());

    // A hand-written file: no format, instruments in any order, their
    // names wrong or missing, and a line written the editor's way.
    const SongSettings read = parseSongSettings(
        "# by hand\nstep = 6\n"
        "[[instrument]]\nindex = 200\nname = \"not its name\"\n"
        "[[instrument]]\nindex = 3\nuse = false\nlines = [\"1.2.3.4.5%comment\"]\n",
        "song.chirpomat");
    // The wrong name given for 200 changes nothing in the request, and the text from the percent
    // mark on is dropped from the voice line of 3.
    ConversionRequest expected;
    expected.step = 6;
    expected.instruments[3].use = false;
    expected.instruments[3].lines = {{1, 2, 3, 4, 5}};
    EXPECT_EQ(read.request, expected);
    // The list follows the file, 200 before 3, and is not sorted. It also holds 200, although that
    // table changes no setting.
    EXPECT_EQ(read.instrumentsNamed, (std::vector<int>{200, 3}));
}

// set.txt gives a budget and directives before the file is read; what the
// file leaves out must not undo them.
TEST(ParseSongSettings, KeepsWhatTheFileLeavesOutAsItWas) {
    // These values differ from the defaults on purpose. If the parser began from a fresh request
    // instead of the one passed in, the budget would be 19797 and not 5000, and instrument 7 would
    // be in use again.
    ConversionRequest start;
    start.budget = 5000;
    start.directives = ByteDirectives::db;
    start.instruments[7].use = false;
    // The table for 7 gives only its index. Being listed must not reset the instrument, so use
    // stays false as it was in start.
    const SongSettings withoutBudget =
        parseSongSettings("step = 2\n[[instrument]]\nindex = 7\n", "song.chirpomat", start);
    ConversionRequest expected = start;
    expected.step = 2;
    EXPECT_EQ(withoutBudget.request, expected);
    EXPECT_FALSE(withoutBudget.givesBudget);

    // The budget written here equals the default, yet givesBudget must be true: it tells whether
    // the key is in the file, not whether the value differs. The file's values also replace the
    // 5000 and db from start. Single quotes are TOML's other form of string.
    const SongSettings withBudget =
        parseSongSettings("budget = 19797\ndirectives = '.byte'\n", "song.chirpomat", start);
    EXPECT_EQ(withBudget.request.budget, kDefaultBudget);
    EXPECT_EQ(withBudget.request.directives, ByteDirectives::dotByte);
    EXPECT_TRUE(withBudget.givesBudget);
}

// A plain string given as the message becomes a matcher for the exact text. StartsWith is used for
// text that is not valid TOML, where the part after the bracket is left unchecked.
struct ErrorCase {
    const char* name;
    const char* text;
    ::testing::Matcher<std::string> message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class SongSettingsErrors : public ::testing::TestWithParam<ErrorCase> {};

// errorOf also returns a text when nothing is thrown, so one comparison covers both a wrong
// message and a fault that passed unnoticed.
TEST_P(SongSettingsErrors, NameTheFileTheLineAndTheKey) {
    EXPECT_THAT(errorOf(GetParam().text), GetParam().message);
}

const char* const kFirst = "song.chirpomat:1: ";

INSTANTIATE_TEST_SUITE_P(
    Faults, SongSettingsErrors,
    ::testing::Values(
        ErrorCase{"MisspeltKey", "format = 1\n\ntranpose = 3\n",
                  "song.chirpomat:3: unknown key \"tranpose\""},
        ErrorCase{"MisspeltInstrumentKey", "[[instrument]]\nindex = 3\nvoices = []\n",
                  "song.chirpomat:3: unknown key \"voices\""},
        ErrorCase{"UnknownTable", "[extra]\nx = 1\n", "song.chirpomat:1: unknown key \"extra\""},
        ErrorCase{"FirstFaultInTheFileComesFirst", "zeta = 1\nalpha = 2\n",
                  "song.chirpomat:1: unknown key \"zeta\""},
        ErrorCase{"ValueMissing", "step = 12\nbudget = \n",
                  StartsWith("song.chirpomat:2: \"budget\": not valid TOML (")},
        ErrorCase{"KeyGivenTwice", "step = 1\nstep = 2\n",
                  StartsWith("song.chirpomat:2: \"step\": not valid TOML (")},
        ErrorCase{"StringNotClosed", "drums = true\ndirectives = \".byte\n",
                  StartsWith("song.chirpomat:2: \"directives\": not valid TOML (")},
        ErrorCase{"HeaderNotClosed", "[[instrument]\n",
                  StartsWith("song.chirpomat:1: not valid TOML (")},
        ErrorCase{"StepZero", "step = 0",
                  std::string(kFirst) + "\"step\" must be a whole number from 1 to 2147483647"},
        ErrorCase{"StepBeyond32Bits", "step = 2147483648",
                  std::string(kFirst) + "\"step\" must be a whole number from 1 to 2147483647"},
        ErrorCase{"StepNotWhole", "step = 12.0",
                  std::string(kFirst) + "\"step\" must be a whole number from 1 to 2147483647"},
        ErrorCase{"BudgetBelow32Bits", "budget = -2147483649",
                  std::string(kFirst) + "\"budget\" must be a whole number from 0 to 2147483647"},
        // What the command line refuses, a file refuses too.
        ErrorCase{"BudgetNegative", "step = 4\nbudget = -1\n",
                  "song.chirpomat:2: \"budget\" must be a whole number from 0 to 2147483647"},
        ErrorCase{"DrumsOnlyAfterNoDrums", "drums = false\n\ndrums_only = true\n",
                  "song.chirpomat:3: \"drums_only\": \"drums_only = true\" with \"drums = "
                  "false\" would leave out every note"},
        ErrorCase{"NoDrumsAfterDrumsOnly", "drums_only = true\ndrums = false\n",
                  "song.chirpomat:2: \"drums\": \"drums_only = true\" with \"drums = "
                  "false\" would leave out every note"},
        ErrorCase{"TranspositionInQuotes", "transposition = \"3\"",
                  std::string(kFirst) +
                      "\"transposition\" must be a whole number from -2147483648 to 2147483647"},
        ErrorCase{"OffsetAHundred", "offset = 100",
                  std::string(kFirst) + "\"offset\" must be a whole number from 0 to 99"},
        ErrorCase{
            "StartBarNegative", "start_bar = -1",
            std::string(kFirst) + "\"start_bar\" must be a whole number from 0 to 2147483647"},
        ErrorCase{"DirectivesInCapitals", "directives = \"DB\"",
                  std::string(kFirst) + "\"directives\" must be \".byte\" or \"db\""},
        ErrorCase{"DrumsAsNumber", "drums = 1",
                  std::string(kFirst) + "\"drums\" must be true or false"},
        ErrorCase{
            "NewerFormat", "format = 2",
            std::string(kFirst) + "\"format\" 2 is newer than this program reads (1 at most)"},
        // Its keys may be new ones, so the format is what a person must hear of.
        ErrorCase{"NewerFormatWithNewKeys", "new_key = 1\nformat = 2\n",
                  "song.chirpomat:2: \"format\" 2 is newer than this program reads (1 at most)"},
        ErrorCase{"FormatZero", "format = 0",
                  std::string(kFirst) + "\"format\" must be a whole number, 1 or more"},
        ErrorCase{"FormatInQuotes", "format = \"1\"",
                  std::string(kFirst) + "\"format\" must be a whole number, 1 or more"},
        ErrorCase{"InstrumentAsOneTable", "[instrument]\nindex = 1\n",
                  std::string(kFirst) + "\"instrument\" must be [[instrument]] tables"},
        ErrorCase{"InstrumentsAsNumbers", "instrument = [1]",
                  std::string(kFirst) + "\"instrument\" must be [[instrument]] tables"},
        ErrorCase{"InstrumentWithoutIndex", "step = 1\n[[instrument]]\nuse = false\n",
                  "song.chirpomat:2: [[instrument]] has no \"index\""},
        ErrorCase{"IndexPastTheList", "[[instrument]]\nindex = 256\n",
                  "song.chirpomat:2: \"index\" must be a whole number from 0 to 255"},
        ErrorCase{"InstrumentTwice", "[[instrument]]\nindex = 5\n\n[[instrument]]\nindex = 5\n",
                  "song.chirpomat:5: \"index\": instrument 5 is listed already, on line 2"},
        ErrorCase{"UseAsText", "[[instrument]]\nindex = 1\nuse = \"yes\"\n",
                  "song.chirpomat:3: \"use\" must be true or false"},
        ErrorCase{"NameAsNumber", "[[instrument]]\nindex = 1\nname = 5\n",
                  "song.chirpomat:3: \"name\" must be text in quotes"},
        ErrorCase{"TemplateAsBoolean", "[[instrument]]\nindex = 1\ntemplate = false\n",
                  "song.chirpomat:3: \"template\" must be text in quotes"},
        ErrorCase{"LinesAsOneText", "[[instrument]]\nindex = 1\nlines = \"0.0.0.0.0\"\n",
                  "song.chirpomat:3: \"lines\" must be a list of voice lines, each in quotes"},
        ErrorCase{"LineAsNumber", "[[instrument]]\nindex = 1\nlines = [\n\"0.0.0.0.0\",\n5]\n",
                  "song.chirpomat:5: \"lines\" must be a list of voice lines, each in quotes"},
        ErrorCase{"LineTooShort", "[[instrument]]\nindex = 1\nlines = [\"1.2.3.4\"]\n",
                  "song.chirpomat:3: \"lines\": \"1.2.3.4\" is not a voice line of five "
                  "numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"LineOfFourNumbers", "[[instrument]]\nindex = 1\nlines = [\"10.20.30.40\"]\n",
                  "song.chirpomat:3: \"lines\": \"10.20.30.40\" is not a voice line of five "
                  "numbers, shift.minvel.pitchbyte.delay.maxlen"},
        // Typos the editor would read as numbers nobody meant.
        ErrorCase{"LineWithATrailingBlank", "[[instrument]]\nindex = 1\nlines = [\"0.0.0.0.1 \"]\n",
                  "song.chirpomat:3: \"lines\": \"0.0.0.0.1 \" is not a voice line of five "
                  "numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"LineWithAHashComment",
                  "[[instrument]]\nindex = 1\nlines = [\"12.0.0.0.0 # octave up\"]\n",
                  "song.chirpomat:3: \"lines\": \"12.0.0.0.0 # octave up\" is not a voice "
                  "line of five numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"LineWithCommas",
                  "[[instrument]]\nindex = 1\nlines = [\n'0.0.0.0.0',\n\"0, 0, 0, 0, 1\"]\n",
                  "song.chirpomat:5: \"lines\": \"0, 0, 0, 0, 1\" is not a voice line of five "
                  "numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"LineBeyond32Bits",
                  "[[instrument]]\nindex = 1\nlines = [\"999999999999.0.0.0.0\"]\n",
                  "song.chirpomat:3: \"lines\": \"999999999999.0.0.0.0\" is not a voice line "
                  "of five numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"LineOfSixNumbers", "[[instrument]]\nindex = 1\nlines = [\"1.2.3.4.5.6\"]\n",
                  "song.chirpomat:3: \"lines\": \"1.2.3.4.5.6\" is not a voice line of five "
                  "numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"LineWithAPlus", "[[instrument]]\nindex = 1\nlines = [\"+1.2.3.4.5\"]\n",
                  "song.chirpomat:3: \"lines\": \"+1.2.3.4.5\" is not a voice line of five "
                  "numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"LineWithAnEmptyNumber", "[[instrument]]\nindex = 1\nlines = [\"10..2.3.4\"]\n",
                  "song.chirpomat:3: \"lines\": \"10..2.3.4\" is not a voice line of five "
                  "numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"LineWithABlankBeforeTheComment",
                  "[[instrument]]\nindex = 1\nlines = [\"1.2.3.4.5 %bass\"]\n",
                  "song.chirpomat:3: \"lines\": \"1.2.3.4.5 %bass\" is not a voice line of "
                  "five numbers, shift.minvel.pitchbyte.delay.maxlen"},
        ErrorCase{"SeventeenLines",
                  "[[instrument]]\nindex = 1\nlines = [\n"
                  "'0.0.0.0.0', '0.0.0.0.0', '0.0.0.0.0', '0.0.0.0.0',\n"
                  "'0.0.0.0.0', '0.0.0.0.0', '0.0.0.0.0', '0.0.0.0.0',\n"
                  "'0.0.0.0.0', '0.0.0.0.0', '0.0.0.0.0', '0.0.0.0.0',\n"
                  "'0.0.0.0.0', '0.0.0.0.0', '0.0.0.0.0', '0.0.0.0.0',\n"
                  "'0.0.0.0.0']\n",
                  "song.chirpomat:8: \"lines\" holds more than 16 voice lines"}),
    test::CaseName{});

// The text is a single voice line as it stands between the quotes in the file, and line holds the
// five numbers it must give.
struct GoodLineCase {
    const char* name;
    const char* text;
    VoiceLine line;
};

void PrintTo(const GoodLineCase& c, std::ostream* os) { *os << c.name; }

class SongSettingsLines : public ::testing::TestWithParam<GoodLineCase> {};

TEST_P(SongSettingsLines, AreReadAsWritten) {
    // The text is placed between double quotes without escaping, so a case must not contain a
    // quote or a backslash.
    const std::string text =
        std::string("[[instrument]]\nindex = 1\nlines = [\"") + GetParam().text + "\"]\n";
    const SongSettings read = parseSongSettings(text, "song.chirpomat");
    EXPECT_THAT(read.request.instruments[1].lines, ::testing::ElementsAre(GetParam().line));
}

// Leading zeros do not mean octal: 064 must give 64, not 52, and 010 must give 10, not 8. A minus
// sign is accepted where the fault cases refuse a plus. The percent mark has to follow the last
// digit directly, as a blank before it is refused there.
INSTANTIATE_TEST_SUITE_P(
    Lines, SongSettingsLines,
    ::testing::Values(GoodLineCase{"Zeros", "0.0.0.0.0", {0, 0, 0, 0, 0}},
                      GoodLineCase{"Negative", "-12.0.-1.0.-5", {-12, 0, -1, 0, -5}},
                      GoodLineCase{
                          "Extremes", "-2147483648.0.0.0.2147483647", {kLowest, 0, 0, 0, kHighest}},
                      GoodLineCase{"LeadingZeros", "007.064.0.0.010", {7, 64, 0, 0, 10}},
                      // The editor's own comment mark, which changes no number.
                      GoodLineCase{"PercentComment", "1.2.3.4.5%bass, octave up", {1, 2, 3, 4, 5}}),
    test::CaseName{});

// Only the last extension goes, in capitals or not, so a.b.mid keeps its .b. A name without an
// extension gains one, and the directory stays, which puts the settings beside the song.
TEST(SongSettingsPathFor, ReplacesTheSongsExtension) {
    EXPECT_EQ(songSettingsPathFor("song.mid"), fs::path("song.chirpomat"));
    EXPECT_EQ(songSettingsPathFor("dir/Song.MID"), fs::path("dir/Song.chirpomat"));
    EXPECT_EQ(songSettingsPathFor("a.b.mid"), fs::path("a.b.chirpomat"));
    EXPECT_EQ(songSettingsPathFor("song"), fs::path("song.chirpomat"));
}

TEST(SongSettingsFile, IsWrittenWholeAndReadBack) {
    test::ScratchDir dir;
    fs::create_directory("songs");
    const fs::path path = "songs/tune.chirpomat";
    // The old content is not valid TOML, so writing must replace it without needing to read it
    // first.
    test::writeText(path, "old and not TOML [");
    const ConversionRequest request = everySettingChanged();
    // Instrument 200 is changed in the request but neither played nor kept, so the text compared
    // below has no table for it.
    writeSongSettings(path, request, played({0, 35}), {});
    EXPECT_EQ(test::readText(path), songSettingsText(request, played({0, 35}), {}));
    EXPECT_EQ(readSongSettings(path).request.instruments[35], request.instruments[35]);
    EXPECT_TRUE(dir.namesOtherThan({"songs"}).empty());
    EXPECT_EQ(fs::directory_iterator("songs")->path(), path);
}

// A file that cannot be found gives IoError, while one that is found but malformed gives
// SongSettingsError, so callers can tell the two apart. ADD_FAILURE is used because FAIL would
// return at once and skip the second half.
TEST(SongSettingsFile, ReadErrorsNameTheFileAsGiven) {
    test::ScratchDir dir;
    try {
        readSongSettings("missing.chirpomat");
        ADD_FAILURE() << "a missing file was read";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "File not found: missing.chirpomat");
    }
    // A bare yes is no TOML value, so this fault comes from the syntax and not from the check that
    // takeover is true or false.
    test::writeText("typo.chirpomat", "step = 4\ntakeover = yes\n");
    try {
        // The leading ./ must appear in the message unchanged, which shows that the path is not
        // normalized before it is reported.
        readSongSettings("./typo.chirpomat");
        ADD_FAILURE() << "a malformed file was read";
    } catch (const SongSettingsError& e) {
        EXPECT_THAT(e.what(), StartsWith("./typo.chirpomat:2: \"takeover\": not valid TOML ("));
    }
}

}  // namespace
}  // namespace chirpomat
