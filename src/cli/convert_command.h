#pragma once

#include <CLI/CLI.hpp>
#include <ostream>

#include "convert_options.h"
#include "song_conversion.h"

namespace chirpomat::cli {

// What `chirpomat convert` was given, as the command line reads it.
struct ConvertCommand {
    ConvertOptions options;  // how the song is converted
    SongFiles files;         // the song and where its outputs go
};

// Adds the `convert` command and its options to `cli`, filling `command`.
CLI::App* addConvertCommand(CLI::App& cli, ConvertCommand& command);

// Converts as asked: music.asm (or -o), set.txt, the report on standard
// output, and the loss report and picture when asked for. A malformed
// instrument option or step throws UsageError; every other failure goes to
// `err`. Returns the exit status.
int runConvert(const ConvertCommand& command, std::ostream& out, std::ostream& err);

}  // namespace chirpomat::cli
