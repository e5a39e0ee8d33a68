// Options that would lose notes without a word: each is told on standard
// error, or refused before anything is written.
#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/case_names.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The lines of `text` that start with `prefix`.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
}

struct VoicesCase {
    const char* name;
    const char* option;  // --voices' value for the piano, instrument 0
    std::vector<std::string> warnings;
    bool pianoLost;  // the piano's note is in the loss record as instrument-off
};

void PrintTo(const VoicesCase& c, std::ostream* os) { *os << c.name; }

const std::string kLeftWithout =
    "warning: --voices 0: instrument 0 is left without voice lines; its notes are lost "
    "(instrument-off)";
const std::string kTooShort =
    "is ignored: it has 8 characters or fewer, and a voice line needs more";

const VoicesCase kVoicesCases[] = {
    {"every number given", "0=0.0.0.0.0,12.0.0.0.0", {}, false},
    {"a short line",
     "0=1.2.3",
     {"warning: --voices 0: the line \"1.2.3\" " + kTooShort, kLeftWithout},
     true},
    {"no line", "0=", {kLeftWithout}, true},
    {"empty lines",
     "0=,,",
     {"warning: --voices 0: the line \"\" " + kTooShort,
      "warning: --voices 0: the line \"\" " + kTooShort, kLeftWithout},
     true},
    {"a short line beside a voice line",
     "0=0.0.0.0.0,8.0.0.0",
     {"warning: --voices 0: the line \"8.0.0.0\" " + kTooShort},
     false},
    {"missing numbers",
     "0=12.34.56.78,123456789",
     {"warning: --voices 0: the line \"12.34.56.78\" is read as 12.34.56.78.0: its missing "
      "numbers are 0",
      "warning: --voices 0: the line \"123456789\" is read as 123456789.0.0.0.0: its missing "
      "numbers are 0"},
     false},
    {"a seventeenth line",
     "0=0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,"
     "0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,0.0.0.0.0,1.2.3.4.5",
     {"warning: --voices 0: the line \"1.2.3.4.5\" is ignored: an instrument has at most 16 "
      "voice lines"},
     false},
};

class VoicesWarningTest : public CliTest, public ::testing::WithParamInterface<VoicesCase> {};

TEST_P(VoicesWarningTest, TellsEachLineTheEditorWouldChange) {
    const VoicesCase& c = GetParam();
    // The line of 123456789 shifts the note far past a byte; only the warnings matter there.
    const Result r =
        runProgram({"convert", "song.mid", "--voices", c.option, "--report", "r.json"});
    EXPECT_THAT(linesStartingWith(r.err, "warning: --voices"), ElementsAreArray(c.warnings));
    if (r.status != 0) return;
    const std::string report = readText("r.json");
    if (c.pianoLost) {
        EXPECT_THAT(report, HasSubstr("\"channel\": 1, \"note\": 60, \"instrument\": 0, "
                                      "\"reason\": \"instrument-off\"}"));
        EXPECT_THAT(r.err, HasSubstr("instrument-off"));
    } else {
        EXPECT_THAT(report, HasSubstr("\"instrument-off\": 0"));
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, VoicesWarningTest, ::testing::ValuesIn(kVoicesCases), CaseName{});

// A transposition or shift past 32 bits is refused as one past a byte is,
// never wrapped round into a note the song did not ask for.
TEST_F(CliTest, TranspositionBeyondEveryNoteIsRefusedAsOnePastAByte) {
    // The piano's note 60 comes first, on voice 1; the sampler counts 24 below MIDI.
    for (const auto& [args, note] :
         {std::pair<std::vector<std::string>, std::string>{{"--transpose", "1000000"}, "1000036"},
          {{"--transpose", "2147483647"}, "2147483683"},
          {{"--voices", "0=2147483647.0.0.0.0", "--transpose", "24"}, "2147483707"}}) {
        std::vector<std::string> command = {"convert", "song.mid"};
        command.insert(command.end(), args.begin(), args.end());
        const Result r = runProgram(command);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.err, "Голос 1, такт 0: нота " + note +
                             " не помещается в байт (допустимо от -128 до 255)\n");
        EXPECT_FALSE(fs::exists("music.asm"));
    }
}

TEST_F(CliTest, LowestTranspositionLosesEveryNoteBelowTheLowest) {
    const Result r = run("convert song.mid --transpose -2147483648 --report r.json");
    ASSERT_EQ(r.status, 0) << r.err;
    // The piano's one line and the bass drum's four.
    EXPECT_THAT(readText("r.json"), HasSubstr("\"out-of-range\": 5"));
}

TEST_F(CliTest, OptionsThatWouldLoseTheWholeSongAreUsageErrors) {
    for (const auto& [command, message] :
         {std::pair{"convert song.mid --start-bar -5",
                    "--start-bar: expected how many bars to drop, 0 or more, not -5"},
          std::pair{"convert song.mid --start-bar -1",
                    "--start-bar: expected how many bars to drop, 0 or more, not -1"},
          std::pair{"convert song.mid --no-drums --drums-only", "--no-drums excludes --drums-only"},
          std::pair{"convert song.mid --drums-only --no-drums",
                    "--no-drums excludes --drums-only"}}) {
        const Result r = run(command);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_THAT(r.err, StartsWith(message)) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_FALSE(fs::exists("set.txt")) << command;
        EXPECT_FALSE(fs::exists("music.asm")) << command;
    }
    const Result r = run("convert song.mid --start-bar 0 --drums-only");
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace chirpomat::test
