#pragma once

#include <CLI/CLI.hpp>
#include <ostream>

#include "batch_conversion.h"
#include "convert_options.h"
#include "song_conversion.h"

namespace chirpomat::cli {

// What `chirpomat convert` was given, as the command line reads it.
struct ConvertCommand {
    ConvertOptions options;          // how the songs are converted
    std::vector<std::string> songs;  // the songs, as given
    SongFiles files;                 // where the outputs go: -o, --report and --picture as given
    BatchOptions batch;              // how many songs are converted at once, and where to
};

// Adds the `convert` command and its options to `cli`, filling `command`.
CLI::App* addConvertCommand(CLI::App& cli, ConvertCommand& command);

// Converts as asked: music.asm (or -o), set.txt, the report on standard
// output, and the loss report and picture when asked for; several songs, or
// --out-dir, as a batch. A malformed command line throws UsageError or
// SameFileError; every other failure goes to `err`. `showProgress`: a batch
// shows how far it got on standard error. Returns the exit status.
int runConvert(const ConvertCommand& command, std::ostream& out, std::ostream& err,
               bool showProgress);

}  // namespace chirpomat::cli
