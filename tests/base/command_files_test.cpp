// The check that no command writes over a file it reads or writes elsewhere:
// which pair it names when several clash, and the pairs it lets be.
#include "base/command_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

// One command's files and the exact text of the error they should raise. The files' order matters,
// since it decides which clashing pair is named.
struct SharedFilesCase {
    const char* name;
    std::vector<CommandFile> files;
    const char* refusal;  // empty: let be
};

// GoogleTest finds this by argument lookup and prints the case's name when a test fails, instead
// of the struct's raw bytes.
void PrintTo(const SharedFilesCase& c, std::ostream* os) { *os << c.name; }

class SharedFilesTest : public ::testing::TestWithParam<SharedFilesCase> {
protected:
    // The member `dir` is built before this body runs, so these relative names land in the scratch
    // folder. link.mid is a second name for a.mid, while link.asm points at sub/new.asm, which is
    // not there yet.
    SharedFilesTest() {
        test::writeText("a.mid", "a");
        test::writeText("b.mid", "b");
        fs::create_directory("sub");
        fs::create_symlink("a.mid", "link.mid");
        fs::create_symlink("sub/new.asm", "link.asm");
    }
    test::ScratchDir dir;
};

TEST_P(SharedFilesTest, NamesTheFirstPairThatClashes) {
    // Stays empty when nothing is thrown, so the one comparison below covers both the refused
    // lists and those let be. Another type of exception is not caught here and fails the test.
    std::string refusal;
    try {
        refuseSharedFiles(GetParam().files);
    } catch (const SameFileError& e) {
        refusal = e.what();
    }
    EXPECT_EQ(refusal, GetParam().refusal);
}

// The label repeats the path as it was typed, so the expected messages show each name's own
// spelling and not the file it leads to.
CommandFile read(const char* path) { return {std::string("read ") + path, path, false}; }
CommandFile written(const char* path) { return {std::string("written ") + path, path, true}; }

// Pairs are ranked by their first file, then by their second. In ThenTheFirstPartner, file 0
// clashes with files 2 and 3, and file 2 is named. A pair counts only if at least one of the two
// is written. Two writes to /dev/null are let be, so in ADeviceReadAndWritten the pair named is
// file 0 with file 2, not with file 1.
INSTANTIATE_TEST_SUITE_P(
    Files, SharedFilesTest,
    ::testing::Values(
        SharedFilesCase{"AllApart", {read("a.mid"), written("b.mid"), written("new.asm")}, ""},
        SharedFilesCase{"ReadTwice", {read("a.mid"), read("./a.mid"), read("link.mid")}, ""},
        SharedFilesCase{"ReadThenWritten",
                        {read("a.mid"), written("b.mid"), written("link.mid")},
                        "read a.mid and written link.mid are the same file"},
        // The least first file names the pair, though a later pair lies closer.
        SharedFilesCase{"FirstOfThePairComesFirst",
                        {read("a.mid"), read("b.mid"), written("./b.mid"), written("sub/../a.mid")},
                        "read a.mid and written sub/../a.mid are the same file"},
        SharedFilesCase{"ThenTheFirstPartner",
                        {written("b.mid"), read("a.mid"), read("./b.mid"), written("b.mid")},
                        "written b.mid and read ./b.mid are the same file"},
        SharedFilesCase{"ReadFilesDoNotPairWithEachOther",
                        {read("a.mid"), read("./a.mid"), written("b.mid"), written("link.mid")},
                        "read a.mid and written link.mid are the same file"},
        SharedFilesCase{"NotYetMadeByTwoNames",
                        {written("sub/new.asm"), written("sub/../sub/new.asm")},
                        "written sub/new.asm and written sub/../sub/new.asm are the same file"},
        SharedFilesCase{"NotYetMadeThroughALink",
                        {read("a.mid"), written("link.asm"), written("sub/new.asm")},
                        "written link.asm and written sub/new.asm are the same file"},
        SharedFilesCase{
            "TwoOutputsOnADevice", {written("/dev/null"), written("/dev/null"), read("a.mid")}, ""},
        SharedFilesCase{"ADeviceReadAndWritten",
                        {written("/dev/null"), written("/dev/null"), read("/dev/null")},
                        "written /dev/null and read /dev/null are the same file"}),
    test::CaseName{});

}  // namespace
}  // namespace chirpomat
