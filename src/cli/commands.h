#pragma once

#include <iosfwd>

namespace chirpomat::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs `chirpomat open|convert ...` headless in the current directory.
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace chirpomat::cli
