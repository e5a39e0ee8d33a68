#pragma once

#include <span>
#include <string>
#include <vector>

namespace chirpomat::cli {

// What --voices INSTRUMENT=... would do unasked: the editor ignores a line of 8
// characters or fewer (or past the sixteenth) and reads missing numbers as 0,
// and an instrument left without lines loses its notes. One text per such
// line, and one when no line is left, for the command line to warn with.
std::vector<std::string> voicesWarnings(int instrument, std::span<const std::string> lines);

}  // namespace chirpomat::cli
