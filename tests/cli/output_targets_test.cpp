/*
 * Runs the convert, render and merge commands as child processes and checks what becomes of the
 * files they are pointed at. The shared fixture fills the current folder, so the relative names in
 * the cases mean files there. One parameterized class, used under two suite names, runs commands
 * that must fail and compares the folder before and after. Another puts five kinds of output
 * through the same tests and takes its expected bytes from a run into a plain new file, so an
 * output has to come out the same on every run. The remaining tests cover devices, standard
 * output, settings files and printed names.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/folder_state.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The song, a format-1 song to merge, a converted song to render, and the
// start files, each with something in it to lose.
class OutputTest : public CliTest {
protected:
    // The base class is constructed first, so song.mid is there to convert. The checks are EXPECT_
    // because a fatal ASSERT_ cannot be used in a constructor.
    OutputTest() {
        writeBytes("two.mid",
                   readBytes(fs::path(CHIRPOMAT_TEST_DATA) / "edge/test-2-tracks-type-1.mid"));
        const Result converted = run("convert song.mid");
        EXPECT_EQ(converted.status, 0) << converted.err;
        // Written after the conversion above, which therefore ran without these contents.
        writeBytes("templates.txt", {'*', 'T', '\r', '\n', '1', '.', '0', '\r', '\n'});
        // Assembler text under a .wav name: rendering tune.wav then has a default output with the
        // very name of its song, which the RenderOntoItsSongByDefault case needs. The copy needs
        // the music.asm that the conversion has just made.
        fs::copy_file("music.asm", "tune.wav");
        // Lets cases spell a name in the current folder as sub/../name, and gives other tests a
        // second folder to write to.
        fs::create_directory("sub");
    }
};

// A command refused before it reads or writes anything.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    // Without the newline: each suite adds the ending that its kind of failure prints.
    const char* error;  // the first line of standard error
    // Changes the start files for this case alone, or is null when they will do. A plain function
    // pointer, so the lambdas given for it cannot capture anything.
    void (*prepare)() = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of a dump
// of its bytes, so it has to stay in the namespace of the type.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedCommandTest : public OutputTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    // Runs the case, which must fail with `status` and `err`, every file left as it was.
    void expectRefused(int status, const std::string& err) {
        const RefusedCase& c = GetParam();
        // Runs before the snapshot, so that the links it makes or the files it removes belong to
        // the state that must be kept.
        if (c.prepare != nullptr) c.prepare();
        const auto before = folderSnapshot();
        const Result r = runProgram(c.args);
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, err);
        // Reached even when a check above fails, as EXPECT_ does not end the test, so a wrong
        // message and a changed file are reported together.
        EXPECT_EQ(folderSnapshot(), before);
    }
};

using SameFileTest = RefusedCommandTest;

// A clash of names counts as wrong usage: status 2, and a pointer to --help after the message. The
// suite name is an alias, so these cases stay apart from those of MisplacedOutputTest although
// both run the same class.
TEST_P(SameFileTest, IsAUsageErrorThatChangesNothing) {
    expectRefused(2, std::string(GetParam().error) + "\nRun with --help for more information.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Clashes, SameFileTest,
    ::testing::Values(
        RefusedCase{"AssemblerFileOntoTheSong",
                    {"convert", "song.mid", "-o", "song.mid"},
                    "the song song.mid and -o song.mid are the same file"},
        RefusedCase{"ReportOntoTheSong",
                    {"convert", "song.mid", "--report=song.mid"},
                    "the song song.mid and --report song.mid are the same file"},
        RefusedCase{"ReportOntoMusicAsm",
                    {"convert", "song.mid", "--report", "music.asm"},
                    "the output music.asm and --report music.asm are the same file"},
        RefusedCase{"ReportOntoMusicAsmNotYetThere",
                    {"convert", "song.mid", "--report", "./music.asm"},
                    "the output music.asm and --report ./music.asm are the same file",
                    [] { fs::remove("music.asm"); }},
        RefusedCase{"PictureOntoTheAssemblerFile",
                    {"convert", "song.mid", "-o", "p.png", "--picture", "sub/../p.png"},
                    "-o p.png and --picture sub/../p.png are the same file"},
        RefusedCase{"AssemblerFileOntoTheTemplates",
                    {"convert", "song.mid", "-o", "templates.txt"},
                    "-o templates.txt and templates.txt are the same file"},
        RefusedCase{"AssemblerFileOntoTheSettings",
                    {"convert", "song.mid", "-o", "sub/../set.txt"},
                    "-o sub/../set.txt and set.txt are the same file"},
        RefusedCase{"HardLinkToTheSong",
                    {"convert", "song.mid", "-o", "alias.asm"},
                    "the song song.mid and -o alias.asm are the same file",
                    [] { fs::create_hard_link("song.mid", "alias.asm"); }},
        RefusedCase{"SymbolicLinkToTheSong",
                    {"convert", "song.mid", "--report=link.json"},
                    "the song song.mid and --report link.json are the same file",
                    [] { fs::create_symlink("song.mid", "link.json"); }},
        RefusedCase{"SongNamedMusicAsm",
                    {"convert", "music.asm"},
                    "the song music.asm and the output music.asm are the same file"},
        RefusedCase{"SongIsTheSettings",
                    {"convert", "set.txt", "-o", "sub/x.asm"},
                    "the song set.txt and set.txt are the same file"},
        RefusedCase{"AssemblerFileOntoTheSongsSettings",
                    {"convert", "song.mid", "-o", "song.chirpomat"},
                    "-o song.chirpomat and the settings file song.chirpomat are the "
                    "same file"},
        RefusedCase{"SongsSettingsOntoTheSong",
                    {"convert", "song.mid", "--settings", "song.mid"},
                    "the song song.mid and --settings song.mid are the same file"},
        RefusedCase{"SongsSettingsOntoTheReport",
                    {"convert", "song.mid", "--report", "r.json", "--settings", "sub/../r.json"},
                    "--report r.json and --settings sub/../r.json are the same file"},
        RefusedCase{"SongsSettingsOntoSetTxt",
                    {"convert", "song.mid", "--settings", "./set.txt"},
                    "--settings ./set.txt and set.txt are the same file"},
        RefusedCase{"MergeOntoItsSong",
                    {"merge", "two.mid", "two.mid"},
                    "the song two.mid and OUT two.mid are the same file"},
        RefusedCase{"MergeOntoTheSettings",
                    {"merge", "two.mid", "./set.txt"},
                    "OUT ./set.txt and set.txt are the same file"},
        RefusedCase{"RenderOntoItsSongByDefault",
                    {"render", "tune.wav"},
                    "the song tune.wav and the output tune.wav are the same file"},
        RefusedCase{"RenderOntoTheTemplates",
                    {"render", "music.asm", "-o", "templates.txt"},
                    "-o templates.txt and templates.txt are the same file"}),
    CaseName{});

// One kind of output, given a target name with the extension it needs.
struct Writer {
    const char* name;
    const char* extension;
    // Builds the whole argument list around the target. With "link.wav" the Render entry gives:
    // render music.asm -o link.wav.
    std::vector<std::string> (*args)(const std::string& target);
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

// Adding an entry here puts a new kind of output through every WrittenTargetTest.
const Writer kWriters[] = {
    {"AssemblerFile", ".asm",
     [](const std::string& t) {
         return std::vector<std::string>{"convert", "song.mid", "-o", t};
     }},
    {"Report", ".json",
     [](const std::string& t) {
         // The assembler file goes to sub/x.asm so that the report is the only new name in the
         // current folder, which the longest-name test counts on. The picture entry does the same.
         return std::vector<std::string>{"convert", "song.mid", "-o", "sub/x.asm", "--report", t};
     }},
    {"Picture", ".png",
     [](const std::string& t) {
         return std::vector<std::string>{"convert", "song.mid", "-o", "sub/x.asm", "--picture", t};
     }},
    {"Render", ".wav",
     [](const std::string& t) {
         return std::vector<std::string>{"render", "music.asm", "-o", t};
     }},
    {"Merge", ".mid",
     [](const std::string& t) {
         return std::vector<std::string>{"merge", "two.mid", t};
     }},
};

class WrittenTargetTest : public OutputTest, public ::testing::WithParamInterface<Writer> {
protected:
    // The extension goes on the end of the whole path: for the report, "sub/link" becomes
    // "sub/link.json".
    std::string name(const std::string& stem) const { return stem + GetParam().extension; }
    Result write(const std::string& target) const { return runProgram(GetParam().args(target)); }
    // What the writer puts in a new regular file.
    std::string plainOutput() const {
        // Makes a real run and returns its bytes, so the tests compare against the program itself
        // and not against stored files. Tests call it before they set up their special target.
        const Result r = write(name("plain"));
        // EXPECT_, because a fatal check cannot return from a function that has a result.
        EXPECT_EQ(r.status, 0) << r.err;
        std::string bytes = readText(name("plain"));
        // Removed so that the file does not show up in the name lists the tests take afterwards.
        fs::remove(name("plain"));
        return bytes;
    }
};

// Writes through a chain of two links. Both links must survive, and only the regular file at the
// end may get new contents.
TEST_P(WrittenTargetTest, SymbolicLinkStaysAndItsFileIsReplaced) {
    const std::string expected = plainOutput();
    writeBytes(name("sub/real"), {'o', 'l', 'd'});
    // A link's text is read from the folder the link is in, so this one leads to sub/real plus the
    // extension. Following it from the current folder instead would make a stray file there.
    fs::create_symlink(name("real"), name("sub/link"));
    fs::create_symlink(name("sub/link"), name("link"));
    // Taken once the links are in place, so the comparison below shows a temporary file left
    // behind as well as output written to the wrong folder.
    const auto namesBefore = filesHere();
    const Result r = write(name("link"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(name("link")));
    EXPECT_TRUE(fs::is_symlink(name("sub/link")));
    EXPECT_EQ(readText(name("sub/real")), expected);
    EXPECT_EQ(filesHere(), namesBefore);
    EXPECT_FALSE(fs::exists(name("sub/link.")));
}

// A program that writes a fresh file and moves it over the old one must carry the mode and owner
// across. The test sets both to values a fresh file would not have by chance.
TEST_P(WrittenTargetTest, ReplacedFileKeepsItsModeAndOwner) {
    const std::string expected = plainOutput();
    writeBytes(name("kept"), {'o', 'l', 'd'});
    // Only the superuser can give a file away; anyone else tests the mode alone.
    const bool givenAway = ::chown(name("kept").c_str(), 12345, 23456) == 0;
    // Not 0600, which a fresh temporary file has anyway. Set after the owner,
    // as giving a file away may clear bits.
    ASSERT_EQ(::chmod(name("kept").c_str(), 0640), 0);
    const Result r = write(name("kept"));
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info {};
    ASSERT_EQ(::stat(name("kept").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640 for a
    // regular file becomes 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // When the file could not be given away it still belongs to whoever runs the test, and so
    // would a fresh one, so the check would prove nothing.
    if (givenAway) {
        EXPECT_EQ(info.st_uid, 12345u);
        EXPECT_EQ(info.st_gid, 23456u);
    }
    EXPECT_EQ(readText(name("kept")), expected);
}

// The order of the opens matters. Opening the read end without blocking succeeds with no writer
// yet, and the write end then opens at once because a reader exists. Output to a FIFO has to be
// written straight into it, with no seeking back and no file put in its place.
TEST_P(WrittenTargetTest, FifoWithAReaderGetsTheBytes) {
    const std::string expected = plainOutput();
    ASSERT_EQ(::mkfifo(name("pipe").c_str(), 0600), 0);
    // The read end is open before the program starts; the test's own write
    // end keeps the reader from seeing the end before the program is done.
    const int reader = ::open(name("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int keeper = ::open(name("pipe").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    // Clears O_NONBLOCK, so that the thread's reads wait for data. Otherwise a read on the empty
    // pipe would fail at once and end the loop with nothing received.
    ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
    std::string received;
    // Draining has to go on while the program runs, as a pipe holds only a limited amount. Output
    // larger than that would block the program until runProgram() gives up on it.
    std::thread reading([&] {
        char buffer[65536];
        // A read gives 0 once every write end is closed and -1 on an error; either ends the loop.
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            received.append(buffer, n);
    });
    const Result r = write(name("pipe"));
    ::close(keeper);
    // Comes after the keeper is closed, as the thread sees the end only when no write end is left.
    // Only after the join may this thread look at the received bytes.
    reading.join();
    ::close(reader);
    // Not asserted before the join: returning early would destroy a thread that can still be
    // joined, which terminates the whole test program.
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info {};
    ASSERT_EQ(::stat(name("pipe").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // Whole, the WAV header's sizes filled in though a pipe cannot seek back.
    EXPECT_EQ(received, expected);
}

// An ordinary open for writing waits until a reader comes, so the program would hang here. The
// test would then fail with the exception runProgram() throws after a minute.
TEST_P(WrittenTargetTest, FifoWithoutAReaderIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(name("pipe").c_str(), 0600), 0);
    const Result r = write(name("pipe"));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(
        r.err, HasSubstr("Cannot write " + name("pipe") + ": nothing is reading from this FIFO\n"));
}

TEST_P(WrittenTargetTest, CharacterDeviceStaysADevice) {
    // The null device's own numbers, under a name with the writer's extension.
    if (::mknod(name("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        // Making a device node usually needs privileges, so the test is skipped where they are
        // lacking.
        GTEST_SKIP() << "making a device is not permitted here";
    }
    const Result r = write(name("null"));
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat info {};
    ASSERT_EQ(::stat(name("null").c_str(), &info), 0);
    // Moving a finished file over the target would leave a regular file here, which this check
    // would catch.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_P(WrittenTargetTest, FullDeviceIsAFailureThatSaysWhy) {
    // Every write to /dev/full fails for lack of space. The link gives the device a name with the
    // extension the writer needs.
    fs::create_symlink("/dev/full", name("full"));
    const Result r = write(name("full"));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("No space left on device"));
    // A failed write must not clean up by removing the target: both the link and the device behind
    // it have to stay.
    EXPECT_TRUE(fs::is_symlink(name("full")));
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST_P(WrittenTargetTest, NameOfTheLongestLengthIsWritten) {
    // On Linux NAME_MAX is 255, so ".asm" gets 251 letters before it and ".json" gets 250. A
    // temporary name made by adding to the target's name would be too long to create.
    const std::string longest =
        std::string(NAME_MAX - std::strlen(GetParam().extension), 'n') + GetParam().extension;
    const auto namesBefore = filesHere();
    const Result r = write(longest);
    ASSERT_EQ(r.status, 0) << r.err;
    // Exactly one new name may appear, so a leftover temporary file fails the test too.
    auto namesAfter = namesBefore;
    namesAfter.insert(longest);
    EXPECT_EQ(filesHere(), namesAfter);
}

INSTANTIATE_TEST_SUITE_P(Writers, WrittenTargetTest, ::testing::ValuesIn(kWriters), CaseName{});

// Two outputs may both name /dev/null, although naming one regular file twice is refused as a
// clash.
TEST_F(OutputTest, DevicesTakeOutputsAsTheyCome) {
    Result r = run("convert song.mid -o /dev/null --report /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    r = run("convert song.mid -o /dev/full");
    EXPECT_EQ(r.status, 1);
    // Compared as a whole, so nothing else may be printed. Error 28 is ENOSPC on Linux.
    EXPECT_EQ(r.err, "I/O error 28: /dev/full: No space left on device\n");
}

// Standard output is the file out.txt here, and /dev/stdout leads to it. Replacing or emptying
// that file for the report would lose the result line or the report itself.
TEST_F(OutputTest, ReportGoesToStandardOutputBeforeTheResult) {
    const Result r = run("convert song.mid --report /dev/stdout");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, StartsWith("{"));
    // The result line has to follow straight after the closing brace of the report.
    EXPECT_THAT(r.out, HasSubstr("}\n0\t"));
    EXPECT_TRUE(fs::is_regular_file("out.txt"));
}

using MisplacedOutputTest = RefusedCommandTest;

// Found before anything is written: music.asm and set.txt stay as they were.
TEST_P(MisplacedOutputTest, FailsBeforeAnythingIsWritten) {
    // Status 1 and the message alone: the command line is well formed, so there is no hint about
    // --help as there is for clashes.
    expectRefused(1, std::string(GetParam().error) + "\n");
}

// The message starts with the option and the path as typed, then tells what is wrong with the
// folder. For link.json, a link to none/r.json, it is the link's target that counts, so the folder
// none is named although the path typed has no folder in it. The last case has a usable output and
// checks that a missing song is reported as the song.
INSTANTIATE_TEST_SUITE_P(
    Places, MisplacedOutputTest,
    ::testing::Values(RefusedCase{"ReportIntoAMissingFolder",
                                  {"convert", "song.mid", "--budget", "1", "--report",
                                   "none/r.json"},
                                  "--report none/r.json: the folder none does not exist"},
                      RefusedCase{"PictureIntoAMissingFolder",
                                  {"convert", "song.mid", "--picture", "none/p.png"},
                                  "--picture none/p.png: the folder none does not exist"},
                      RefusedCase{"ReportInsideAFile",
                                  {"convert", "song.mid", "--report", "song.mid/r.json"},
                                  "--report song.mid/r.json: song.mid is not a folder"},
                      RefusedCase{"PictureOntoAFolder",
                                  {"convert", "song.mid", "--picture", "sub"},
                                  "--picture sub: is a folder"},
                      RefusedCase{"ReportThroughALinkIntoAMissingFolder",
                                  {"convert", "song.mid", "--report", "link.json"},
                                  "--report link.json: the folder none does not exist",
                                  [] { fs::create_symlink("none/r.json", "link.json"); }},
                      RefusedCase{"RenderIntoAMissingFolder",
                                  {"render", "music.asm", "-o", "none/x.wav"},
                                  "-o none/x.wav: the folder none does not exist"},
                      RefusedCase{"MergeIntoAMissingFolder",
                                  {"merge", "two.mid", "none/x.mid"},
                                  "OUT none/x.mid: the folder none does not exist"},
                      RefusedCase{"MissingSongIsNamedAsTheSong",
                                  {"merge", "none.mid", "x.mid"},
                                  "File not found: the song none.mid"}),
    CaseName{});

TEST_F(OutputTest, SettingsThatCannotBeSavedAreAWarningOnly) {
    // With set.txt gone, saving the settings means making a new name in the current folder, which
    // is what the read-only folder refuses.
    fs::remove("set.txt");
    const auto before = folderSnapshot();
    const ImmutableFolder readOnly(".");
    if (!readOnly.set()) GTEST_SKIP() << "this file system cannot make a folder read-only";
    // Everything this run has to create goes into sub, the captured standard output and error
    // included, because the current folder takes no new files.
    const Result r = runProgram({"convert", "song.mid", "-o", "sub/x.asm"}, std::nullopt,
                                RunPlace{".", "sub/out.txt", "sub/err.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Error 1 is EPERM. The warning comes with status 0, and the result is still printed and the
    // song still written.
    EXPECT_THAT(r.err, StartsWith("warning: set.txt was not saved: I/O error 1: set.txt: "
                                  "Operation not permitted\n"));
    EXPECT_THAT(r.out, HasSubstr("Влезло всё:"));
    EXPECT_TRUE(fs::is_regular_file("sub/x.asm"));
    EXPECT_FALSE(fs::exists("set.txt"));
}

// The files convert rewrites under names of its own keep their permission
// bits as much as the outputs it is told to write.
TEST_F(OutputTest, RewrittenAssemblerAndSettingsFilesKeepTheirMode) {
    const std::vector<std::string> kept = {"music.asm", "song.chirpomat", "set.txt"};
    std::map<std::string, std::string> before;
    for (const std::string& file : kept) {
        before[file] = readText(file);
        ASSERT_EQ(::chmod(file.c_str(), 0640), 0) << file;
    }
    // The options are there to make the contents differ from the fixture's conversion in all three
    // files.
    const Result r = run("convert song.mid --transpose 2 --budget 4321");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& file : kept) {
        SCOPED_TRACE(file);
        // Shows that the file really was rewritten; one left alone would keep its mode and pass
        // for the wrong reason.
        EXPECT_NE(readText(file), before[file]);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

TEST_F(OutputTest, SuccessLineEscapesTheNameItPrints) {
    // The name holds a real escape byte. The hex escape ends at the bracket, which is not a hex
    // digit, so the byte is 0x1b.
    const Result r = runProgram({"render", "music.asm", "-o", "sub/\x1b[31mred.wav"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Printed as the four characters \x1b, so the name cannot change the colours of a terminal.
    EXPECT_THAT(r.out, StartsWith("sub/\\x1b[31mred.wav: "));
}

}  // namespace
}  // namespace chirpomat::test
