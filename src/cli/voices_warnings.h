#pragma once

#include <span>
#include <string>
#include <vector>

namespace chirpomat::cli {

// What --voices INSTRUMENT=... would do unasked, as editorWarnings tells it,
// each text headed by the option, for the command line to warn with.
std::vector<std::string> voicesWarnings(int instrument, std::span<const std::string> lines);

}  // namespace chirpomat::cli
