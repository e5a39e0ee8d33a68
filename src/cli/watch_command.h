#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "convert_options.h"
#include "song_conversion.h"

namespace chirpomat::cli {

// What `chirpomat watch` was given, as the command line reads it.
struct WatchCommand {
    ConvertOptions options;             // how the song is converted, each time
    SongFiles files;                    // the song and where its outputs go
    std::optional<std::string> render;  // the sound file rendered after each conversion
};

// Adds the `watch` command and its options to `cli`, filling `command`.
CLI::App* addWatchCommand(CLI::App& cli, WatchCommand& command);

// Converts the song as `convert` does, then again whenever the song or its
// settings file has been saved, printing one line on `out` for each
// conversion and, for each that fails, its messages on `err`, each on a line
// of its own stamped with the time; rendering the result too
// when asked. It goes on until the process is interrupted, which the
// interrupt cleanup turns into the usual end of an interrupted command.
// Returns only when watching cannot begin, with the exit status: an output
// that cannot be written or a song whose folder cannot be watched fails, a
// malformed command line throws UsageError or SameFileError.
int runWatch(const WatchCommand& command, std::ostream& out, std::ostream& err);

}  // namespace chirpomat::cli
