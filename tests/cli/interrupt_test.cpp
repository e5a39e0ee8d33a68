/*
 * Starts a conversion made long on purpose, watches the folder until a temporary output file shows
 * up, sends the process a signal and then checks how it died and what it left on disk. Polling the
 * folder puts the signal in the middle of the writing, where cleaning up matters. The single-song
 * test runs once for each listed signal and also checks that files from before the run keep their
 * bytes. The batch test does the same with two jobs and an output folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "cli_fixture.h"
#include "support/byte_files.h"
#include "support/midi_bytes.h"
#include "support/scratch_dir.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The dot at the end of the prefix matters: the test puts a finished music.asm here beforehand,
// and that name must not count as a temporary file.
bool temporaryOutputExists() {
    for (const auto& entry : fs::directory_iterator(".")) {
        if (entry.path().filename().string().starts_with("music.asm.")) return true;
    }
    return false;
}

class InterruptTest : public ::testing::TestWithParam<int> {
protected:
    ScratchDir dir;
};

TEST_P(InterruptTest, RemovesTheTemporaryFileKeepsTheOldOneAndDiesOfTheSignal) {
    const int signal = GetParam();
    writeBytes("long.mid", longSong(1500));
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    writeBytes("music.asm", earlier);
    // What the command saves, so the file reads the same whenever it is saved.
    const Bytes settings = {'1', '0', '0', '0', '0', '0', '0', '\r', '\n', '1', '\r', '\n'};
    writeBytes("set.txt", settings);

    Program program({"convert", "long.mid", "--step", "1", "--budget", "1000000"});
    // The deadline ends the polling if the program neither writes nor exits.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool caught = false;
    while (!caught && std::chrono::steady_clock::now() < deadline) {
        caught = temporaryOutputExists();
        // The 1 ms wait is both the pause between two looks at the folder and the check for an
        // early end: a status means the program is gone, and polling further would be pointless.
        if (!caught && program.waitFor(1ms)) break;
    }
    ASSERT_TRUE(caught) << "the conversion ended or never began writing music.asm";
    ASSERT_EQ(::kill(program.pid(), signal), 0);

    const auto status = program.waitFor(60s);
    ASSERT_TRUE(status) << "the program did not end after the signal";
    // A program that caught the signal and then called exit would fail here; it has to end by the
    // signal itself, as its parent sees it.
    ASSERT_TRUE(WIFSIGNALED(*status)) << "it exited with " << WEXITSTATUS(*status);
    EXPECT_EQ(WTERMSIG(*status), signal);
    // The names are compared as a whole set, so a leftover music.asm.* file fails the test as an
    // extra name.
    EXPECT_EQ(filesHere(),
              (std::set<std::string>{"long.mid", "music.asm", "set.txt", "out.txt", "err.txt"}));
    EXPECT_EQ(readBytes("music.asm"), earlier);
    EXPECT_EQ(readBytes("set.txt"), settings);
    EXPECT_EQ(readText("err.txt"), "");
}

// A batch writes on several threads at once; the signal takes every
// song's temporary file, whichever thread made it.
TEST(BatchInterruptTest, RemovesEverySongsTemporaryFileAndDiesOfTheSignal) {
    ScratchDir dir;
    writeBytes("first.mid", longSong(1500));
    writeBytes("second.mid", longSong(1500));
    Program program({"convert", "first.mid", "second.mid", "--out-dir", "out", "--jobs", "2",
                     "--step", "1", "--budget", "1000000"});
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool caught = false;
    while (!caught && std::chrono::steady_clock::now() < deadline) {
        // The folder "out" may not exist during the first polls. With an error code the iterator
        // then equals the end, and the loop makes no turn instead of throwing.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("out", error)) {
            caught = caught || entry.path().filename().string().find(".asm.") != std::string::npos;
        }
        if (!caught && program.waitFor(1ms)) break;
    }
    ASSERT_TRUE(caught) << "the batch ended or never began writing a song";
    ASSERT_EQ(::kill(program.pid(), SIGINT), 0);

    const auto status = program.waitFor(60s);
    ASSERT_TRUE(status) << "the program did not end after the signal";
    ASSERT_TRUE(WIFSIGNALED(*status)) << "it exited with " << WEXITSTATUS(*status);
    EXPECT_EQ(WTERMSIG(*status), SIGINT);
    // Finished songs count here too, so both must still be unfinished when the signal arrives.
    EXPECT_TRUE(fs::is_empty("out"));
}

// sigabbrev_np drops the prefix, so SIGINT gives the test name "INT".
INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

}  // namespace
}  // namespace chirpomat::test
