#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program.h"
#include "support/byte_files.h"
#include "support/midi_bytes.h"
#include "support/scratch_dir.h"

namespace chirpomat::test {

// Division 96, tempo 500000, a piano note for a bar and a bass drum.
inline Bytes pianoAndDrumTrack() {
    return {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C, 0x40, 0x00,
            0x99, 0x24, 0x40, 0x83, 0x00, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
}

// A command line the program refuses: the status it ends with and what it says first.
struct RefusedRun {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* error;  // the first line of standard error
};

inline void PrintTo(const RefusedRun& c, std::ostream* os) { *os << c.name; }

// Names in the current directory, so a test can tell what a run left there.
inline std::set<std::string> filesHere() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The program run in a scratch directory that holds song.mid.
class CliTest : public ::testing::Test {
protected:
    CliTest() { writeBytes("song.mid", smf(0, 96, {pianoAndDrumTrack()})); }

    // Arguments separated by spaces; runProgram() takes any argument.
    static Result run(const std::string& commandLine) {
        std::vector<std::string> args;
        std::istringstream words(commandLine);
        for (std::string word; words >> word;) args.push_back(word);
        return runProgram(args);
    }

    ScratchDir dir;
};

}  // namespace chirpomat::test
