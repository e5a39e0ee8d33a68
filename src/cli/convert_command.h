#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace chirpomat::cli {

// What `chirpomat convert` was given, as the command line reads it. The
// numbers stay text until the command reads them; each has been checked to
// be an integer.
struct ConvertCommand {
    std::string song;
    std::optional<std::string> step;
    std::optional<std::string> transpose;
    std::optional<std::string> budget;
    bool db = false;
    bool byteWord = false;
    std::optional<std::string> startBar;
    std::optional<std::string> offset;
    bool noDrums = false;
    bool drumsOnly = false;
    bool takeover = false;
    std::optional<std::string> report;   // where to write the loss report as JSON
    std::optional<std::string> picture;  // where to draw what the conversion made of the song
    std::optional<std::string> output;   // where to write the assembler file; none: music.asm
    // The instrument options as given, each kind apart; the order among them
    // is the command's parse order.
    std::vector<std::string> voices;
    std::vector<std::string> offs;
    std::vector<std::string> ons;
    std::vector<std::string> templates;
    CLI::App* command = nullptr;
    CLI::Option* voicesOption = nullptr;
    CLI::Option* offOption = nullptr;
    CLI::Option* onOption = nullptr;
    CLI::Option* templateOption = nullptr;
};

// Adds the `convert` command and its options to `cli`, filling `command`.
CLI::App* addConvertCommand(CLI::App& cli, ConvertCommand& command);

// Converts as asked: music.asm (or -o), set.txt, the report on standard
// output, and the loss report and picture when asked for. A malformed
// instrument option or step throws UsageError; every other failure goes to
// `err`. Returns the exit status.
int runConvert(const ConvertCommand& command, std::ostream& out, std::ostream& err);

}  // namespace chirpomat::cli
