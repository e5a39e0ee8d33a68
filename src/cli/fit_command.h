#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "fit/fit_search.h"
#include "song_settings_file.h"

namespace chirpomat::cli {

// What `chirpomat fit` was given.
struct FitCommand {
    std::string song;                    // the MIDI file whose settings are searched
    std::optional<std::int32_t> budget;  // the budget to fit, instead of the saved one
    unsigned jobs = 1;                   // conversions at once
    // The speeds whose steps are searched; none: any (--any-speed).
    std::optional<SpeedBand> speeds = SpeedBand{};
    std::size_t top = 5;                // candidates shown
    bool apply = false;                 // the best candidate goes into the settings file
    std::optional<std::string> report;  // where to write the whole ranking as JSON
    SettingsFileChoice settings;        // where the song's settings are kept
};

// Adds the `fit` command and its options to `cli`, filling `command`.
CLI::App* addFitCommand(CLI::App& cli, FitCommand& command);

// The command that converts `song` as `candidate` says, starting from the
// settings file as the search did.
std::string convertCommandFor(const FitCommand& command, const FitCandidate& candidate);

// Searches the settings from the song's settings file (or the defaults) and
// prints the best candidates to `out`; writes the ranking and applies the best
// when asked. `showProgress`: how far the search got goes to standard error.
// A failure goes to `err`. Returns the exit status.
int runFit(const FitCommand& command, std::ostream& out, std::ostream& err, bool showProgress);

}  // namespace chirpomat::cli
