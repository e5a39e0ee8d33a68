#pragma once

#include <vector>

#include "base/command_files.h"

namespace chirpomat {

// The files every front end on disk reads at its start from the folder it
// runs in, and the window and `convert` save set.txt to again.
inline constexpr const char* kSettingsFile = "set.txt";         // the budget and directives
inline constexpr const char* kTemplatesFile = "templates.txt";  // the voice-line templates

// `files` and the start files beside them, which no output may replace unless
// the command writes set.txt itself (`settingsWritten`).
std::vector<CommandFile> withStartFiles(std::vector<CommandFile> files, bool settingsWritten);

}  // namespace chirpomat
