#pragma once

#include <iosfwd>
#include <string_view>

namespace chirpomat::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Whether `word` names a command rather than a song to open in the window.
bool isCommandName(std::string_view word);

// Tells `err` what was wrong with the command line and where to read how it
// goes; returns the exit status of a usage error.
int usageFailure(std::string_view what, std::ostream& err);

// Runs `chirpomat open|convert|merge|render ...` headless in the current directory.
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace chirpomat::cli
