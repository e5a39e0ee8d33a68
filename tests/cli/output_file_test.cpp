/*
 * Checks where the convert command puts its result when -o is given. One test converts the same
 * song with and without the option and compares the two files and the two printed reports. The
 * others give -o a path that cannot be written and expect the exact message, exit status 1 and a
 * folder with nothing new in it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "cli_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

// What the program leaves in the current folder besides the song and its own output.
std::vector<std::string> leftHere(const ScratchDir& dir) {
    // The names left out are those present in a refused run anyway. The settings files are not
    // among them, so a set.txt would show up in the result.
    return dir.namesOtherThan({"song.mid", "out.txt", "err.txt", "sub"});
}

TEST_F(CliTest, OutputOptionWritesTheAssemblerFileThereAndNoMusicAsm) {
    fs::create_directory("sub");
    const Result moved = run("convert song.mid --db -o sub/song.asm");
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_FALSE(fs::exists("music.asm"));
    EXPECT_EQ(
        dir.namesOtherThan({"song.mid", "out.txt", "err.txt", "sub", "set.txt", "song.chirpomat"}),
        std::vector<std::string>{})
        << "set.txt stays in the current folder, the song's settings beside the song";
    std::vector<std::string> inSub;
    for (const auto& entry : fs::directory_iterator("sub")) {
        inSub.push_back(entry.path().filename().string());
    }
    // Comparing the whole list catches extra files as well as a missing one.
    EXPECT_EQ(inSub, std::vector<std::string>{"song.asm"}) << "no temporary file is left";

    // The same song and options without -o must give the same bytes in music.asm, so the option
    // changes the place and not the content.
    const std::string movedText = readText("sub/song.asm");
    const Result plain = run("convert song.mid --db");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(movedText, readText("music.asm"));
    // The printed report must not depend on where the file went.
    EXPECT_EQ(moved.out, plain.out);
}

struct RefusedOutput {
    const char* name;
    const char* output;  // what -o is given, relative to a folder that holds only sub/
    const char* error;
};

void PrintTo(const RefusedOutput& c, std::ostream* os) { *os << c.name; }

// A refused -o is found before the song is read: nothing is written, not even set.txt.
class RefusedOutputTest : public CliTest, public ::testing::WithParamInterface<RefusedOutput> {};

TEST_P(RefusedOutputTest, FailsAndWritesNothing) {
    fs::create_directory("sub");
    // The arguments go in as a list, with the path from the case as one item.
    const Result r = runProgram({"convert", "song.mid", "-o", GetParam().output});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, GetParam().error);
    EXPECT_THAT(leftHere(dir), IsEmpty());
    // The folder must still be there and empty, which matters most for the case that names it as
    // the output.
    EXPECT_TRUE(fs::is_empty("sub"));
}

// The message names the folder part of the path: for sub/deeper/song.asm that is sub/deeper,
// although sub exists. A parent that is a file and an output that is itself a folder each have
// their own wording.
INSTANTIATE_TEST_SUITE_P(
    Outputs, RefusedOutputTest,
    ::testing::Values(RefusedOutput{"MissingFolder", "missing/song.asm",
                                    "-o missing/song.asm: the folder missing does not exist\n"},
                      RefusedOutput{
                          "MissingFolderInsideOne", "sub/deeper/song.asm",
                          "-o sub/deeper/song.asm: the folder sub/deeper does not exist\n"},
                      RefusedOutput{"FileInPlaceOfTheFolder", "song.mid/song.asm",
                                    "-o song.mid/song.asm: song.mid is not a folder\n"},
                      RefusedOutput{"AFolder", "sub", "-o sub: is a folder\n"}),
    CaseName{});

}  // namespace
}  // namespace chirpomat::test
