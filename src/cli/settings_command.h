#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

#include "song_settings_file.h"

namespace chirpomat::cli {

// What `chirpomat settings` was given.
struct SettingsCommand {
    std::string song;             // the MIDI file whose settings are shown
    SettingsFileChoice settings;  // where they are kept
};

// Adds the `settings` command and its options to `cli`, filling `command`.
CLI::App* addSettingsCommand(CLI::App& cli, SettingsCommand& command);

// Prints to `out` the settings file the next `convert SONG` without options
// would start from and write: the song's settings file over set.txt and the
// defaults, with the step Open chooses where none is saved. A failure goes
// to `err`. Returns the exit status.
int runSettings(const SettingsCommand& command, std::ostream& out, std::ostream& err);

}  // namespace chirpomat::cli
