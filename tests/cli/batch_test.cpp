// `convert` of many songs at once: each song's files as converting it alone
// writes them, whatever the threads, and a malformed batch refused before
// anything is written.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// A copy of the test song `name` in songs/ under the current folder: every
// song converted saves its settings beside it, which must not land among the
// test data.
std::string songCopy(const fs::path& name) {
    fs::create_directories("songs");
    const fs::path copy = fs::path("songs") / name;
    if (!fs::exists(copy)) fs::copy_file(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / name, copy);
    return copy.string();
}

std::vector<std::string> testSongs() {
    std::vector<std::string> songs;
    for (const auto& entry : fs::directory_iterator(fs::path(CHIRPOMAT_TEST_DATA) / "songs")) {
        if (entry.path().extension() == ".mid") songs.push_back(songCopy(entry.path().filename()));
    }
    std::sort(songs.begin(), songs.end());
    return songs;
}

std::string nameOf(const std::string& song) { return fs::path(song).stem().string(); }

// Every file under `folder` with its bytes, by its name there.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = readText(entry.path());
        }
    }
    return files;
}

// Every line of `text` headed by the song, as a batch prints standard error.
std::string headed(const std::string& song, const std::string& text) {
    std::string result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) result += song + ": " + line + '\n';
    return result;
}

std::vector<std::string> convertArgs(const std::vector<std::string>& songs,
                                     const std::vector<std::string>& options) {
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), songs.begin(), songs.end());
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

TEST(Batch, WritesAndPrintsWhatTheSongsConvertedOneByOneDo) {
    ScratchDir dir;
    const std::vector<std::string> songs = testSongs();
    ASSERT_GE(songs.size(), 3U);
    fs::create_directory("alone");
    std::map<std::string, std::string> alone;
    std::string out, err;
    for (const std::string& song : songs) {
        const fs::path base = fs::path("alone") / nameOf(song);
        const Result r = runProgram({"convert", song, "-o", base.string() + ".asm", "--report",
                                     base.string() + ".json", "--picture", base.string() + ".png"});
        ASSERT_EQ(r.status, 0) << song << '\n' << r.err;
        out += (out.empty() ? "" : "\n") + song + ":\n" + r.out;
        err += headed(song, r.err);
    }
    const std::string settingsAlone = readText("set.txt");
    fs::remove("set.txt");

    const Result batch = runProgram(
        convertArgs(songs, {"--out-dir", "batch", "--report", "--picture", "--jobs", "2"}));
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(filesIn("batch"), filesIn("alone"));
    EXPECT_EQ(batch.out, out);
    // In the songs' order, whatever order they finished in; and no progress
    // line, as standard error is no terminal.
    EXPECT_EQ(batch.err, err);
    EXPECT_EQ(readText("set.txt"), settingsAlone);
}

TEST(Batch, EachSongStartsFromItsOwnSettingsFile) {
    ScratchDir dir;
    const std::string tuned = songCopy("d_fdmttl.mid");
    const std::string plain = songCopy("d_e1m8.mid");
    writeText("songs/d_fdmttl.chirpomat", "format = 1\ntransposition = 2\nstart_bar = 1\n");
    const std::string handWritten = readText("songs/d_fdmttl.chirpomat");
    ASSERT_EQ(runProgram({"convert", tuned, "-o", "tuned.asm"}).status, 0);
    writeText("songs/d_fdmttl.chirpomat", handWritten);
    ASSERT_EQ(runProgram({"convert", tuned, "-o", "untuned.asm", "--no-settings"}).status, 0);
    ASSERT_EQ(runProgram({"convert", plain, "-o", "plain.asm"}).status, 0);
    fs::remove("songs/d_e1m8.chirpomat");

    const Result batch = runProgram(convertArgs({tuned, plain}, {"--out-dir", "out"}));
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(readText("out/d_fdmttl.asm"), readText("tuned.asm"));
    EXPECT_NE(readText("out/d_fdmttl.asm"), readText("untuned.asm"));
    EXPECT_EQ(readText("out/d_e1m8.asm"), readText("plain.asm"));
    // Each song saved what it was converted with beside itself.
    EXPECT_THAT(readText("songs/d_fdmttl.chirpomat"), HasSubstr("transposition = 2"));
    EXPECT_TRUE(fs::exists("songs/d_e1m8.chirpomat"));
}

TEST(Batch, ABrokenSongFailsAloneAndTheOthersAreWritten) {
    ScratchDir dir;
    const Bytes whole = readBytes(fs::path(CHIRPOMAT_TEST_DATA) / "songs" / "d_e1m8.mid");
    writeBytes("broken.mid", Bytes(whole.begin(), whole.begin() + 200));
    const std::string first = songCopy("d_fdmttl.mid");
    const std::string last = songCopy("d_map16.mid");

    const Result r = runProgram(
        convertArgs({first, "broken.mid", last}, {"--out-dir", "out", "--report", "--jobs", "2"}));
    EXPECT_EQ(r.status, 1);
    std::set<std::string> written;
    for (const auto& [name, text] : filesIn("out")) written.insert(name);
    EXPECT_EQ(written, (std::set<std::string>{"d_fdmttl.asm", "d_fdmttl.json", "d_map16.asm",
                                              "d_map16.json"}));
    EXPECT_THAT(r.out, HasSubstr(first + ":\n"));
    EXPECT_THAT(r.out, HasSubstr(last + ":\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("broken.mid")));
    EXPECT_THAT(r.err, HasSubstr("broken.mid: Read beyond end of file\n"));
    EXPECT_THAT(r.err, testing::EndsWith("\n1 song not converted: broken.mid\n"));
}

// A song of a batch that fails by its own fault, beside one that converts:
// the batch fails, names the song as not converted and writes the other.
struct FailingSong {
    const char* name;
    std::vector<std::string> options;
    const char* folder;  // made beforehand where an output of odd.mid goes; empty: none
    const char* error;   // what the failing song's line says after its name
};

void PrintTo(const FailingSong& c, std::ostream* os) { *os << c.name; }

class FailingSongTest : public CliTest, public ::testing::WithParamInterface<FailingSong> {
protected:
    FailingSongTest() {
        // Division 100 offers no step of 32, which song.mid's 96 does.
        writeBytes("odd.mid", smf(0, 100, {pianoAndDrumTrack()}));
        fs::create_directory("out");
    }
};

TEST_P(FailingSongTest, IsListedAsNotConverted) {
    const FailingSong& c = GetParam();
    if (*c.folder != '\0') fs::create_directory(c.folder);
    const Result r = runProgram(convertArgs({"song.mid", "odd.mid"}, c.options));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr(std::string("odd.mid: ") + c.error + "\n"));
    EXPECT_THAT(r.err, testing::EndsWith("\n1 song not converted: odd.mid\n"));
    EXPECT_TRUE(fs::is_regular_file("out/song.asm"));
    EXPECT_FALSE(fs::is_regular_file("out/odd.asm"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingSongTest,
    ::testing::Values(
        FailingSong{"StepNotOffered",
                    {"--out-dir", "out", "--step", "32"},
                    "",
                    "--step 32 is not offered for this song; steps: 1 2 4 5 10 20 25 50 100"},
        FailingSong{"OutputIsAFolder",
                    {"--out-dir", "out"},
                    "out/odd.asm",
                    "the output out/odd.asm: is a folder"},
        FailingSong{"ReportIsAFolder",
                    {"--out-dir", "out", "--report"},
                    "out/odd.json",
                    "the output out/odd.json: is a folder"}),
    test::CaseName{});

// A pseudo-terminal whose far end a program can be given as its standard error.
class Terminal {
public:
    Terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        // Read without waiting, so a drained terminal ends the reading.
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Terminal() { ::close(master_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    std::string farEnd() const { return ::ptsname(master_); }
    // What has been written to the far end so far.
    std::string take() {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return text;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int master_;
};

TEST(Batch, ShowsHowFarItGotOnATerminalAndClearsTheLineAtTheEnd) {
    ScratchDir dir;
    const std::string first = songCopy("d_fdmttl.mid");
    Terminal terminal;
    // Few songs, so all the terminal is sent fits in its buffer while no one reads it.
    Program program(
        convertArgs({first, songCopy("d_e1m8.mid")}, {"--out-dir", "out", "--jobs", "2"}),
        std::nullopt, {".", "out.txt", terminal.farEnd()});
    const auto status = program.waitFor(std::chrono::minutes(1));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const std::string shown = terminal.take();
    constexpr std::string_view kClear = "\r\x1b[K";
    // Before any song, while their files are checked against each other.
    EXPECT_TRUE(shown.starts_with(std::string(kClear) + "checking the files of 2 songs" +
                                  std::string(kClear)))
        << shown;
    EXPECT_THAT(shown, HasSubstr("finished 1/2: "));
    // A song's message comes whole, on a line of its own.
    EXPECT_THAT(shown, HasSubstr("\x1b[K" + first + ": warning: lost"));
    const auto last = shown.rfind("finished 2/2: ");
    ASSERT_NE(last, std::string::npos) << shown;
    // The line is cleared before anything else is printed and at the end.
    EXPECT_TRUE(shown.ends_with(kClear)) << shown;
    EXPECT_EQ(shown.find('\n', last), std::string::npos) << shown;
}

// A batch refused before it reads a song or writes a file.
using RefusedBatch = RefusedRun;

class RefusedBatchTest : public CliTest, public ::testing::WithParamInterface<RefusedBatch> {
protected:
    RefusedBatchTest() {
        fs::create_directory("sub");
        fs::copy_file("song.mid", "sub/song.mid");
        fs::copy_file("song.mid", "other.mid");
        fs::copy_file("song.mid", "sub/tune.asm");
        fs::copy_file("song.mid", "tune.json");
        writeBytes("file", {});
    }
};

TEST_P(RefusedBatchTest, SaysWhyAndWritesNothing) {
    const RefusedBatch& c = GetParam();
    const auto before = filesIn(".");
    const Result r = runProgram(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.error) << r.err;
    EXPECT_EQ(r.out, "");
    auto after = filesIn(".");
    after.erase("out.txt");
    after.erase("err.txt");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists("out"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedBatchTest,
    ::testing::Values(
        RefusedBatch{"SeveralSongsWithoutOutDir",
                     {"convert", "song.mid", "other.mid"},
                     2,
                     "several songs are converted with --out-dir DIR, each to DIR/NAME.asm"},
        RefusedBatch{"OutputOfSeveralSongs",
                     {"convert", "song.mid", "other.mid", "-o", "x.asm"},
                     2,
                     "-o cannot go with --out-dir or several songs: each song is then written to "
                     "DIR/NAME.asm"},
        RefusedBatch{"OutputWithOutDir",
                     {"convert", "song.mid", "-o", "x.asm", "--out-dir", "out"},
                     2,
                     "-o cannot go with --out-dir or several songs: each song is then written to "
                     "DIR/NAME.asm"},
        RefusedBatch{"ReportWithoutFileOrOutDir",
                     {"convert", "song.mid", "--report"},
                     2,
                     "--report needs a FILE unless --out-dir is given"},
        RefusedBatch{"PictureWithoutFileOrOutDir",
                     {"convert", "song.mid", "--picture", "--step", "24"},
                     2,
                     "--picture needs a FILE unless --out-dir is given"},
        RefusedBatch{"ReportFileWithOutDir",
                     {"convert", "song.mid", "other.mid", "--out-dir", "out", "--report", "r.json"},
                     2,
                     "with --out-dir, --report takes no FILE: each song's report goes to "
                     "DIR/NAME.json"},
        RefusedBatch{"PictureFileWithOutDir",
                     {"convert", "song.mid", "--picture", "p.png", "--out-dir", "out"},
                     2,
                     "with --out-dir, --picture takes no FILE: each song's picture goes to "
                     "DIR/NAME.png"},
        RefusedBatch{"TwoSongsOfOneName",
                     {"convert", "song.mid", "other.mid", "sub/song.mid", "--out-dir", "out"},
                     2,
                     "the song song.mid and the song sub/song.mid would both be written to "
                     "out/song.asm"},
        RefusedBatch{"OutputIsASong",
                     {"convert", "song.mid", "sub/tune.asm", "--out-dir", "sub"},
                     2,
                     "the song sub/tune.asm and the output sub/tune.asm are the same file"},
        RefusedBatch{"ReportIsASong",
                     {"convert", "song.mid", "tune.json", "--out-dir", ".", "--report"},
                     2,
                     "the song tune.json and the output ./tune.json are the same file"},
        RefusedBatch{"NoJobs",
                     {"convert", "song.mid", "other.mid", "--out-dir", "out", "--jobs", "0"},
                     2,
                     "--jobs: expected a whole number from 1 to 1024"},
        RefusedBatch{"OutDirInAMissingFolder",
                     {"convert", "song.mid", "--out-dir", "missing/out"},
                     1,
                     "--out-dir missing/out: the folder missing does not exist"},
        RefusedBatch{"OutDirIsAFile",
                     {"convert", "song.mid", "--out-dir", "file"},
                     1,
                     "--out-dir file: is not a folder"}),
    test::CaseName{});

}  // namespace
}  // namespace chirpomat::test
