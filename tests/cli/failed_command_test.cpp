#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/folder_state.h"

namespace chirpomat::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Where a command's last output is sent so that writing it fails.
enum class Place {
    fullDisk,       // the output is /dev/full, which takes no byte
    readOnly,       // the output's folder is immutable, which even the superuser cannot write in
    missingFolder,  // the output's folder is not there
};

// The file name the failing output has, for an output of extension `ext`.
std::string failingFile(Place place, const std::string& ext) {
    switch (place) {
        case Place::fullDisk:
            return "full" + ext;
        case Place::readOnly:
            return "locked/x" + ext;
        case Place::missingFolder:
            return "none/x" + ext;
    }
    return {};
}

// The folder whose files fail to be written, for a command that writes a
// folder's worth: every name in it leads to /dev/full, or it cannot be
// written in, or its parent is missing.
std::string failingFolder(Place place) {
    switch (place) {
        case Place::fullDisk:
            return "full";
        case Place::readOnly:
            return "locked";
        case Place::missingFolder:
            return "none/out";
    }
    return {};
}

// A command, each output it writes having something to replace, and its
// last output (the one that fails) at a place.
struct FailingCommand {
    const char* name;
    std::vector<std::string> (*args)(Place place);
    bool follows = false;  // watch: it goes on after a failed conversion
};

// --transpose and --budget change the song's settings file and set.txt (fit
// saves the budget in the settings file), so that a run that wrote them would show.
const FailingCommand kCommands[] = {
    {"ConvertReport",
     [](Place p) {
         return std::vector<std::string>{
             "convert",  "song.mid", "--transpose", "2",
             "--budget", "4321",     "--report",    failingFile(p, ".json")};
     }},
    {"ConvertPicture",
     [](Place p) {
         return std::vector<std::string>{
             "convert",  "song.mid", "--transpose", "2",
             "--budget", "4321",     "--picture",   failingFile(p, ".png")};
     }},
    {"ConvertAssemblerFile",
     [](Place p) {
         return std::vector<std::string>{
             "convert", "song.mid", "--transpose", "2",  "--budget",
             "4321",    "--report", "r.json",      "-o", failingFile(p, ".asm")};
     }},
    {"Batch",
     [](Place p) {
         return std::vector<std::string>{
             "convert",  "song.mid", "other.mid", "--transpose",    "2",
             "--budget", "4321",     "--out-dir", failingFolder(p), "--report"};
     }},
    {"WatchOnce",
     [](Place p) {
         return std::vector<std::string>{
             "watch",    "song.mid", "--transpose", "2",
             "--budget", "4321",     "--render",    failingFile(p, ".wav")};
     },
     true},
    {"FitApply",
     [](Place p) {
         return std::vector<std::string>{
             "fit", "song.mid", "--budget", "4321", "--apply", "--report", failingFile(p, ".json")};
     }},
    {"Merge",
     [](Place p) {
         return std::vector<std::string>{"merge", "two.mid", failingFile(p, ".mid")};
     }},
    {"Render",
     [](Place p) {
         return std::vector<std::string>{"render",  "music.asm", "-o", failingFile(p, ".wav"),
                                         "--stems", "stems"};
     }},
    {"RenderStems",
     [](Place p) {
         return std::vector<std::string>{"render",  "music.asm", "-o",
                                         "old.wav", "--stems",   failingFolder(p)};
     }},
    // It writes nothing; the settings file it reads is the one that fails.
    {"Settings",
     [](Place p) {
         return std::vector<std::string>{"settings", "song.mid", "--settings",
                                         failingFile(p, ".chirpomat")};
     }},
};

struct Row {
    std::string name;
    FailingCommand command;
    Place place;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

std::vector<Row> rows() {
    const std::pair<const char*, Place> places[] = {{"FullDisk", Place::fullDisk},
                                                    {"ReadOnly", Place::readOnly},
                                                    {"MissingFolder", Place::missingFolder}};
    std::vector<Row> all;
    for (const FailingCommand& command : kCommands) {
        for (const auto& [placeName, place] : places) {
            // A settings file that is not there is no failure: settings shows the defaults.
            if (std::string(command.name) == "Settings" && place == Place::missingFolder) continue;
            all.push_back({std::string(command.name) + "On" + placeName, command, place});
        }
    }
    return all;
}

// Every file a command reads or replaces is there with something in it: the
// assembler file, the songs' settings files and set.txt from an earlier
// conversion, an old render, and in the failing places old outputs or links
// to /dev/full under every name a command writes there.
class FailedCommandTest : public CliTest, public ::testing::WithParamInterface<Row> {
protected:
    FailedCommandTest() {
        fs::copy_file("song.mid", "other.mid");
        writeBytes("two.mid",
                   readBytes(fs::path(CHIRPOMAT_TEST_DATA) / "edge/test-2-tracks-type-1.mid"));
        for (const char* song : {"song.mid", "other.mid"}) {
            const Result r = runProgram({"convert", song});
            EXPECT_EQ(r.status, 0) << r.err;
        }
        writeText("old.wav", "old render\n");
        writeText("r.json", "old report\n");
        fs::create_directory("full");
        fs::create_directory("locked");
        std::vector<std::string> names = {"song.asm", "song.json", "other.asm", "other.json"};
        for (int voice = 1; voice <= 16; ++voice) {
            names.push_back((voice < 10 ? "voice0" : "voice") + std::to_string(voice) + ".wav");
        }
        for (const char* ext : {".json", ".png", ".asm", ".wav", ".mid", ".chirpomat"}) {
            fs::create_symlink("/dev/full", std::string("full") + ext);
            names.push_back(std::string("x") + ext);
        }
        for (const std::string& name : names) {
            fs::create_symlink("/dev/full", "full/" + name);
            writeText("locked/" + name, "old\n");
        }
    }
};

// What the watch said and how it ended: at once with a status, or told
// the failure and was then stopped while it waited for a save.
Result watchOnce(const std::vector<std::string>& args) {
    Program watch(args);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::optional<int> ended;
    // Its first line says what it watches; the next tells the failed conversion.
    while (!(ended = watch.waitFor(20ms))) {
        const std::string told = readText("err.txt");
        if (std::count(told.begin(), told.end(), '\n') >= 2) break;
        if (std::chrono::steady_clock::now() > deadline) break;
    }
    if (!ended) {
        ::kill(watch.pid(), SIGINT);
        ended = watch.waitFor(30s);
    }
    const int status = !ended                ? -2
                       : WIFEXITED(*ended)   ? WEXITSTATUS(*ended)
                       : WIFSIGNALED(*ended) ? -WTERMSIG(*ended)
                                             : -3;
    return {status, readText("out.txt"), readText("err.txt")};
}

// A command that fails changes no file: not its other outputs, not the
// settings files, not set.txt, and leaves no temporary file behind.
TEST_P(FailedCommandTest, ChangesNoFile) {
    const Row& row = GetParam();
    std::optional<ImmutableFolder> locked;
    if (row.place == Place::readOnly) {
        locked.emplace("locked");
        if (!locked->set()) GTEST_SKIP() << "this file system cannot make a folder read-only";
    }
    const auto before = folderSnapshot();
    const std::vector<std::string> args = row.command.args(row.place);
    const Result r = row.command.follows ? watchOnce(args) : runProgram(args);
    if (row.command.follows && r.status == -SIGINT) {
        // Stopped after telling of the failure: no conversion was counted.
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, HasSubstr("--render "));
    } else {
        EXPECT_EQ(r.status, 1) << r.err;
    }
    EXPECT_EQ(folderSnapshot(), before) << r.err;
}

INSTANTIATE_TEST_SUITE_P(CommandsAndPlaces, FailedCommandTest, ::testing::ValuesIn(rows()),
                         CaseName{});

// The batch tells each song whose outputs could not all be written as not
// converted, and has written nothing of it.
TEST_F(CliTest, BatchOnAFullDiskListsTheSongsItDidNotWrite) {
    fs::copy_file("song.mid", "other.mid");
    fs::create_directory("out");
    for (const char* name : {"song.json", "other.json"}) {
        fs::create_symlink("/dev/full", fs::path("out") / name);
    }
    const Result r = run("convert song.mid other.mid --out-dir out --report");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr("2 songs not converted: song.mid, other.mid"));
    EXPECT_FALSE(fs::exists("out/song.asm"));
    EXPECT_FALSE(fs::exists("out/other.asm"));
    EXPECT_FALSE(fs::exists("song.chirpomat"));
    EXPECT_FALSE(fs::exists("set.txt"));
}

}  // namespace
}  // namespace chirpomat::test
