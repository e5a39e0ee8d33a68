#pragma once

#include <iosfwd>
#include <string_view>

namespace chirpomat::cli {

// Whether `word` names a command rather than a song to open in the window.
bool isCommandName(std::string_view word);

// Runs `chirpomat open|convert|merge|render|settings|watch|fit ...` in the current
// directory, without the window.
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace chirpomat::cli
