#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace chirpomat::test {

// How a finished run of the program ended, with what it printed.
struct Result {
    int status;  // exit status; -1 when a signal ended it
    std::string out;
    std::string err;
};

// Where a run works and where what it prints goes. The file names are taken
// from `directory`; naming one file for both streams interleaves them as a
// shell's 2>&1 does, and runProgram() then gives that text as both.
struct RunPlace {
    std::filesystem::path directory = ".";  // the run's working directory
    std::string out = "out.txt";            // where standard output goes
    std::string err = "err.txt";            // where standard error goes
};

// The chirpomat executable running, by default in the current directory with
// its output going to out.txt and err.txt there; no shell comes between. It
// starts with the interrupt signals at their defaults and unblocked, whatever
// the test runner set.
class Program {
public:
    // `environment` of NAME=VALUE entries replaces the test's own when given;
    // `executable` is another copy of chirpomat to run instead of the built one.
    explicit Program(const std::vector<std::string>& args,
                     const std::optional<std::vector<std::string>>& environment = std::nullopt,
                     const RunPlace& place = {},
                     const std::filesystem::path& executable = CHIRPOMAT_EXE);
    // A program still running is killed, so no test leaves one behind.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // The raw wait status once the program has ended, nullopt if it is still
    // running after `limit`.
    std::optional<int> waitFor(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Runs the program to its end (a minute at most) and collects what it printed.
Result runProgram(const std::vector<std::string>& args,
                  const std::optional<std::vector<std::string>>& environment = std::nullopt,
                  const RunPlace& place = {},
                  const std::filesystem::path& executable = CHIRPOMAT_EXE);

}  // namespace chirpomat::test
