// Words of a command line that name songs: an option's FILE never takes a
// song, and no command's output replaces one.
#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Every regular file under the current folder with its bytes, but what the
// run printed.
std::map<std::string, std::string> filesHereWithBytes() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        // Iterating over "." yields paths such as "./a.mid"; normalizing them to "a.mid" lets the
        // names below match, and gives the map keys without the leading "./".
        const std::string name = entry.path().lexically_normal().string();
        // Both hold what a run prints, so they change even when it refuses. Only the two at the
        // top are skipped: one in a subfolder would be kept. Folders are left out too, so a new
        // empty folder goes unnoticed.
        if (name == "out.txt" || name == "err.txt" || !entry.is_regular_file()) continue;
        files[name] = readText(entry.path());
    }
    return files;
}

// Songs a.mid and b.mid, "tune": a song named without its ending, and a
// converted song to render.
class SongWordsTest : public CliTest {
protected:
    // Needs song.mid in the current folder already. The copies share its bytes, so "tune" and
    // "tune.wav" can be known as songs only by content, never by their endings.
    SongWordsTest() {
        fs::copy_file("song.mid", "a.mid");
        fs::copy_file("song.mid", "b.mid");
        fs::copy_file("song.mid", "tune");
        fs::copy_file("song.mid", "tune.wav");
        // Leaves music.asm behind for the render case. A failure is only recorded, since
        // googletest's fatal assertions cannot be used in a constructor.
        const Result converted = run("convert song.mid --no-settings");
        EXPECT_EQ(converted.status, 0) << converted.err;
    }
};

using GuardCase = RefusedRun;

// googletest builds the fixture anew for each case, so no case sees files that an earlier one
// changed.
class SongGuardTest : public SongWordsTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(SongGuardTest, RefusesAndLeavesEveryFileAsItWas) {
    const GuardCase& c = GetParam();
    // Taken after the fixture's own conversion, so music.asm counts as a file that must stay as it
    // was.
    const auto before = filesHereWithBytes();
    const Result r = runProgram(c.args);
    EXPECT_EQ(r.status, c.status);
    // The first line must equal the error exactly, so a warning printed ahead of it fails the
    // case. Without a newline, find gives npos and substr keeps the whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.error) << r.err;
    // Comparing whole maps catches a file that was created or deleted as well as one whose bytes
    // changed.
    EXPECT_EQ(filesHereWithBytes(), before);
}

constexpr const char* kReportNeedsFile = "--report needs a FILE unless --out-dir is given";

// The status tells two refusals apart. With "--report b.mid", convert leaves b.mid among the
// songs, so the option has no FILE: status 2. With "--report=b.mid" the song is the FILE and is
// refused as an output: status 1. For fit and watch the separate word is the FILE too, hence
// status 1 there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SongGuardTest,
    ::testing::Values(
        // The option does not take the song after it, so two songs are left
        // without --out-dir: a.mid was once overwritten with b.mid's report.
        GuardCase{
            "ReportBeforeTwoSongs", {"convert", "--report", "a.mid", "b.mid"}, 2, kReportNeedsFile},
        GuardCase{"ReportBetweenTwoSongs",
                  {"convert", "a.mid", "--report", "b.mid"},
                  2,
                  kReportNeedsFile},
        GuardCase{"PictureBetweenTwoSongs",
                  {"convert", "a.mid", "--picture", "b.mid"},
                  2,
                  "--picture needs a FILE unless --out-dir is given"},
        GuardCase{"ReportBeforeASongByItsBytes",
                  {"convert", "a.mid", "--report", "tune"},
                  2,
                  kReportNeedsFile},
        GuardCase{
            "ReportAfterASongInCapitals", {"convert", "--report", "A.MID"}, 2, kReportNeedsFile},
        // Named outright, a song is still refused as an output.
        GuardCase{"ReportJoinedToASong",
                  {"convert", "a.mid", "--report=b.mid"},
                  1,
                  "--report b.mid: is a MIDI song, and a song is never overwritten"},
        GuardCase{"PictureJoinedToASong",
                  {"convert", "a.mid", "--picture=tune.wav"},
                  1,
                  "--picture tune.wav: is a MIDI song, and a song is never overwritten"},
        GuardCase{"AssemblerFileOntoASong",
                  {"convert", "a.mid", "-o", "tune"},
                  1,
                  "-o tune: is a MIDI song, and a song is never overwritten"},
        GuardCase{"SettingsOntoASong",
                  {"convert", "a.mid", "--settings", "b.mid"},
                  1,
                  "--settings b.mid: is a MIDI song, and a song is never overwritten"},
        GuardCase{"FitReportOntoASong",
                  {"fit", "--report", "b.mid", "a.mid"},
                  1,
                  "--report b.mid: is a MIDI song, and a song is never overwritten"},
        GuardCase{"WatchReportOntoASong",
                  {"watch", "a.mid", "--report", "b.mid"},
                  1,
                  "--report b.mid: is a MIDI song, and a song is never overwritten"},
        GuardCase{"RenderOntoASong",
                  {"render", "music.asm", "-o", "tune.wav"},
                  1,
                  "-o tune.wav: is a MIDI song, and a song is never overwritten"}),
    CaseName{});

// One refused output fails only its own song: b.mid is still converted, yet the run as a whole
// ends with status 1.
TEST_F(SongWordsTest, ABatchSongWhoseOutputIsASongIsNotConverted) {
    fs::create_directory("out");
    // The ending says assembler but the bytes are a song's, so only a look at the content can
    // protect it.
    fs::copy_file("song.mid", "out/a.asm");
    const Result r = run("convert a.mid b.mid --out-dir out");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("a.mid: the output out/a.asm: is a MIDI song, and a song is "
                                 "never overwritten\n"));
    EXPECT_THAT(r.err, HasSubstr("1 song not converted: a.mid\n"));
    EXPECT_EQ(readBytes("out/a.asm"), readBytes("song.mid"));
    EXPECT_TRUE(fs::exists("out/b.asm"));
}

struct TakenCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> written;  // each must be there once the run is done
};

// googletest finds this by argument-dependent lookup; without it, a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const TakenCase& c, std::ostream* os) { *os << c.name; }

class OptionalFileTest : public SongWordsTest, public ::testing::WithParamInterface<TakenCase> {
protected:
    // A name with a leading dash would read as an option, so the cases pass it after "--".
    OptionalFileTest() { fs::copy_file("song.mid", "-dash.mid"); }
};

TEST_P(OptionalFileTest, TakesTheFileAndConvertsEverySong) {
    const TakenCase& c = GetParam();
    const Result r = runProgram(c.args);
    // Stops here on failure, as the checks below would only repeat that the outputs are missing.
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& file : c.written) EXPECT_TRUE(fs::exists(file)) << file;
    // The sources began as copies of song.mid, so a difference means that an output replaced one,
    // even in a run that reported success.
    for (const char* song : {"a.mid", "b.mid", "-dash.mid"}) {
        EXPECT_EQ(readBytes(song), readBytes("song.mid")) << song;
    }
}

// The lists name telling outputs, not all of them. "-dash.chirpomat", the settings saved beside
// the song, shows that the word after "--" was converted. In a batch, "--report a.mid b.mid" takes
// neither song, and each gets a report named after it, such as out/a.json.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionalFileTest,
    ::testing::Values(
        TakenCase{"ReportAfterTheSong", {"convert", "a.mid", "--report", "r.json"}, {"r.json"}},
        TakenCase{"ReportBeforeTheSong", {"convert", "--report", "r.json", "a.mid"}, {"r.json"}},
        TakenCase{"ReportJoined", {"convert", "a.mid", "--report=r.json"}, {"r.json"}},
        // "--" once went to the option, and the song after it was lost.
        TakenCase{"ReportBeforeDashes",
                  {"convert", "--report", "r.json", "--", "-dash.mid"},
                  {"r.json", "-dash.chirpomat"}},
        TakenCase{"VoicesBeforeDashes",
                  {"convert", "--voices", "3=12.0.0.0.0", "--", "-dash.mid"},
                  {"-dash.chirpomat"}},
        TakenCase{"BatchReportBeforeTheSongs",
                  {"convert", "--out-dir", "out", "--report", "a.mid", "b.mid"},
                  {"out/a.json", "out/b.json", "out/a.asm", "out/b.asm"}},
        TakenCase{"BatchReportAndPictureAfterTheSongs",
                  {"convert", "--out-dir", "out", "a.mid", "b.mid", "--report", "--picture"},
                  {"out/a.json", "out/b.png"}},
        TakenCase{"BatchVoicesBeforeTheSongs",
                  {"convert", "--out-dir", "out", "--voices", "3=12.0.0.0.0", "a.mid", "b.mid"},
                  {"out/a.asm", "out/b.asm"}}),
    CaseName{});

}  // namespace
}  // namespace chirpomat::test
