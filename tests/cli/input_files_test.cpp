// What the command line does with inputs that are not songs on disk: each is
// refused at once, by name, with nothing written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>

#include "program.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

struct Refusal {
    const char* command;
    const char* input;
    const char* error;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.command << ' ' << r.input; }

class RefusedInputTest : public ::testing::TestWithParam<Refusal> {
protected:
    test::ScratchDir dir;
};

// A FIFO with no writer and the endless devices would hold the program for
// ever if it waited for them; the time limit turns such a hang into a failure.
TEST_P(RefusedInputTest, ExitsWithTheReasonAndWritesNothing) {
    ASSERT_EQ(::mkfifo("pipe.mid", 0600), 0);
    fs::create_directory("folder.mid");
    test::writeBytes("plain.mid", {});
    // A song wrapped in a RIFF file holds its header further on; only the
    // start of the file counts.
    test::writeBytes("wrapped.mid", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'M', 'T', 'h', 'd'});
    const Refusal& r = GetParam();
    test::Program program({r.command, r.input});
    const auto raw = program.waitFor(std::chrono::seconds(10));
    ASSERT_TRUE(raw.has_value()) << "still running after 10 s";
    ASSERT_TRUE(WIFEXITED(*raw));
    EXPECT_EQ(WEXITSTATUS(*raw), 1);
    EXPECT_EQ(test::readText("err.txt"), std::string(r.error) + "\n");
    EXPECT_EQ(test::readText("out.txt"), "");
    EXPECT_FALSE(fs::exists("music.asm"));
}

std::string caseName(const ::testing::TestParamInfo<Refusal>& info) {
    return test::identifier(std::string(info.param.command) + "_" +
                            fs::path(info.param.input).stem().string());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedInputTest,
    ::testing::Values(Refusal{"open", "/dev/urandom", "Not a regular file: /dev/urandom"},
                      Refusal{"convert", "/dev/zero", "Not a regular file: /dev/zero"},
                      Refusal{"open", "pipe.mid", "Not a regular file: pipe.mid"},
                      Refusal{"convert", "pipe.mid", "Not a regular file: pipe.mid"},
                      Refusal{"convert", "folder.mid", "Not a regular file: folder.mid"},
                      Refusal{"convert", "missing.mid", "File not found: the song missing.mid"},
                      Refusal{"open", "plain.mid", "plain.mid: not a MIDI file"},
                      Refusal{"convert", "wrapped.mid", "wrapped.mid: not a MIDI file"},
                      Refusal{"open", "plain.mid/inside.mid",
                              "I/O error 20: plain.mid/inside.mid: Not a directory"}),
    caseName);

}  // namespace
}  // namespace chirpomat
