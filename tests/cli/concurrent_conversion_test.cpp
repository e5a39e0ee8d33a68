// Two conversions in one folder share nothing but the folder: each reads its
// own song for both of its passes, so neither can pick up the other's notes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "program.h"
#include "support/byte_files.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

// Both songs are of format 1 and overflow the small budget, so each run reads
// its song twice; fine steps make the passes long enough to overlap.
struct Song {
    const char* name;
    std::vector<std::string> options;
};
const Song kSongs[] = {{"d_e1m8.mid", {"--step", "4", "--budget", "4000"}},
                       {"d_e2m1.mid", {"--step", "1", "--budget", "4000"}}};

// --no-settings: the songs stay as they are in the source tree, with nothing
// saved beside them for a later run to start from.
std::vector<std::string> convertArgs(const Song& song) {
    std::vector<std::string> args{
        "convert", (fs::path(CHIRPOMAT_TEST_DATA) / "songs" / song.name).string(), "--no-settings"};
    args.insert(args.end(), song.options.begin(), song.options.end());
    return args;
}

// The report as a terminal shows it: standard output and error interleaved.
test::RunPlace reportIn(const fs::path& folder, const std::string& report) {
    return {folder, report, report};
}

// The status a shell's `wait` gives for the run: its exit status, 128 plus the
// signal that ended it, or -1 while it is still going after a minute.
int exitStatus(test::Program& program) {
    const auto raw = program.waitFor(std::chrono::minutes(1));
    if (!raw) return -1;
    return WIFEXITED(*raw) ? WEXITSTATUS(*raw) : 128 + WTERMSIG(*raw);
}

TEST(ConcurrentConversion, EachRunConvertsAndReportsItsOwnSong) {
    test::ScratchDir dir;
    std::string alone[2], asmAlone[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path folder = "alone" + std::to_string(i);
        fs::create_directory(folder);
        test::Program run(convertArgs(kSongs[i]), std::nullopt, reportIn(folder, "report.txt"));
        ASSERT_EQ(exitStatus(run), 0);
        alone[i] = test::readText(folder / "report.txt");
        asmAlone[i] = test::readText(folder / "music.asm");
        ASSERT_NE(alone[i].find("Влезло не всё:"), std::string::npos) << alone[i];
    }
    ASSERT_NE(asmAlone[0], asmAlone[1]);

    for (int round = 0; round < 2; ++round) {
        fs::create_directory("together");
        test::Program first(convertArgs(kSongs[0]), std::nullopt,
                            reportIn("together", "report0.txt"));
        test::Program second(convertArgs(kSongs[1]), std::nullopt,
                             reportIn("together", "report1.txt"));
        ASSERT_EQ(exitStatus(first), 0);
        ASSERT_EQ(exitStatus(second), 0);
        EXPECT_EQ(test::readText("together/report0.txt"), alone[0]);
        EXPECT_EQ(test::readText("together/report1.txt"), alone[1]);
        const std::string result = test::readText("together/music.asm");
        EXPECT_TRUE(result == asmAlone[0] || result == asmAlone[1]) << "music.asm mixes the songs";
        fs::remove_all("together");
    }
}

}  // namespace
}  // namespace chirpomat
