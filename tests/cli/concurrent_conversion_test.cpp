// Two conversions in one folder share nothing but the folder: each reads its
// own song for both of its passes, so neither can pick up the other's notes.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/byte_files.h"
#include "support/scratch_dir.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

// Both songs are of format 1 and overflow the small budget, so each run reads
// its song twice; fine steps make the passes long enough to overlap.
struct Song {
    const char* name;
    const char* args;
};
const Song kSongs[] = {{"d_e1m8.mid", "--step 4 --budget 4000"}, {"d_e2m1.mid", "--step 1 --budget 4000"}};

std::string convertCommand(const Song& song, const std::string& report) {
    const fs::path source = fs::path(CHIRPOMAT_TEST_DATA) / "songs" / song.name;
    return std::string("'") + CHIRPOMAT_EXE + "' convert '" + source.string() + "' " + song.args +
           " >" + report + " 2>&1";
}

TEST(ConcurrentConversion, EachRunConvertsAndReportsItsOwnSong) {
    test::ScratchDir dir;
    std::string alone[2], asmAlone[2];
    for (int i = 0; i < 2; ++i) {
        fs::create_directory("alone" + std::to_string(i));
        const std::string inDir = "cd alone" + std::to_string(i) + " && ";
        ASSERT_EQ(std::system((inDir + convertCommand(kSongs[i], "report.txt")).c_str()), 0);
        alone[i] = test::readText("alone" + std::to_string(i) + "/report.txt");
        asmAlone[i] = test::readText("alone" + std::to_string(i) + "/music.asm");
        ASSERT_NE(alone[i].find("Влезло не всё:"), std::string::npos) << alone[i];
    }
    ASSERT_NE(asmAlone[0], asmAlone[1]);

    for (int round = 0; round < 2; ++round) {
        fs::create_directory("together");
        std::ofstream("both.sh") << "cd together\n"
                                 << convertCommand(kSongs[0], "report0.txt") << " &\nfirst=$!\n"
                                 << convertCommand(kSongs[1], "report1.txt") << " &\nsecond=$!\n"
                                 << "wait $first && wait $second\n";
        ASSERT_EQ(std::system("sh both.sh"), 0);
        EXPECT_EQ(test::readText("together/report0.txt"), alone[0]);
        EXPECT_EQ(test::readText("together/report1.txt"), alone[1]);
        const std::string result = test::readText("together/music.asm");
        EXPECT_TRUE(result == asmAlone[0] || result == asmAlone[1]) << "music.asm mixes the songs";
        fs::remove_all("together");
    }
}

}  // namespace
}  // namespace chirpomat
