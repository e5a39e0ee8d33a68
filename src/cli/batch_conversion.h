#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "convert_options.h"
#include "song_conversion.h"

namespace chirpomat::cli {

// One job for each processor: the default of every --jobs.
unsigned processorCount();

// What every --jobs takes: 1 to 1024, refused in the command's own words.
CLI::Validator jobCount();

// How `convert` takes many songs at once.
struct BatchOptions {
    std::optional<std::string> outDir;  // where each song's outputs go, named after it
    unsigned jobs = 1;                  // songs converted at once
};

// Adds --out-dir and --jobs to `command`, filling `options`; --jobs starts
// at one song for each processor.
void addBatchOptions(CLI::App& command, BatchOptions& options);

// Whether the command converts as a batch: several songs, or --out-dir.
bool isBatch(std::size_t songs, const BatchOptions& options);

// The files of each song of a batch: DIR/NAME.asm, and DIR/NAME.json and
// DIR/NAME.png when --report and --picture are given without a file name.
// `asked` holds -o, --report and --picture as given. A combination a batch
// cannot write, or two songs whose outputs would share a name, throws
// UsageError.
std::vector<SongFiles> batchSongFiles(const std::vector<std::string>& songs, const SongFiles& asked,
                                      const BatchOptions& options);

// A single song without --out-dir writes where its options name: --report
// and --picture given without FILE throw UsageError.
void refuseUnnamedOutputs(const SongFiles& asked);

// Converts every song on up to options.jobs threads, each as it would be
// converted alone. Each song's messages are printed whole, in the songs'
// order, standard error's lines headed by the song; a song that fails is
// named at the end and the others go on. `showProgress`: a line on standard
// error, rewritten as songs finish and cleared at the end. A malformed
// command line throws UsageError or SameFileError. Returns the exit status:
// 1 when any song failed.
int runBatch(const ConvertOptions& options, const std::vector<std::string>& songs,
             const SongFiles& asked, const BatchOptions& batch, std::ostream& out,
             std::ostream& err, bool showProgress);

}  // namespace chirpomat::cli
