/*
 * Reads the command line with CLI11 and hands it to one command's run function, whose exit status
 * is returned. The add functions bind options to request objects that live in runCommandLine,
 * parsing fills them, and the command that was given picks the handler. Opening and merging a song
 * are handled here, and the other commands bring their own functions. Errors come in two kinds: a
 * malformed command line ends in a usage status, while a failure during the work is reported by
 * the handler, which returns its own status.
 */
#include "commands.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <ostream>
#include <sstream>

#include "app/application.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/translation.h"
#include "cli_prompts.h"
#include "command_steps.h"
#include "convert_command.h"
#include "fit_command.h"
#include "midi/merged_song_file.h"
#include "render_command.h"
#include "settings_command.h"
#include "song_conversion.h"
#include "song_guard.h"
#include "watch_command.h"

namespace chirpomat::cli {
namespace {

// Repeats the names passed to add_subcommand. A command added there but missing here would still
// parse, yet isCommandName would answer false for it.
constexpr std::array<std::string_view, 7> kCommandNames = {"open",     "convert", "merge", "render",
                                                           "settings", "watch",   "fit"};

// Start-up reads set.txt and templates.txt. One that cannot be read leaves
// the defaults in place and the command goes on, so it only earns a warning.
void startUp(Application& app, std::ostream& err) {
    attempt([&] { app.startUp(); }, warning, err);
}

// Row i of the control belongs to entry i of listedInstruments, so the two lists must keep the
// same order and length.
void printRows(const Application& app, std::ostream& out) {
    const auto& rows = app.controls().instrumentRows.items;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The cast makes the stream print a number even where the instrument is a byte type, which
        // it would print as a character.
        out << static_cast<int>(app.listedInstruments()[i]) << '\t' << rows[i] << '\n';
    }
}

// Runs one handler; on failure its error has already gone to standard error.
bool run(Application& app, void (Application::*handler)()) {
    return app.dispatch([&] { (app.*handler)(); });
}

// Drives an Application with prompts that already hold the song and a silent MIDI output, then
// reads the listing back from its controls.
int runOpen(const std::string& song, std::ostream& out, std::ostream& err) {
    CliPrompts prompts(song, err);
    SilentMidiOut midiOut;
    Application app(prompts, midiOut);
    startUp(app, err);
    if (!run(app, &Application::openSong)) return kExitFailed;
    for (const std::string& text : app.settingsWarnings()) err << warning(text) << '\n';
    // The listing is collected first and written in one go, so a failure while it is built leaves
    // nothing half printed.
    std::ostringstream result;
    printRows(app, result);
    result << "steps:";
    for (const auto& item : app.controls().stepChoice.items) result << ' ' << item;
    result << "\nstep: " << app.controls().stepChoice.text << '\n'
           << app.controls().speedText << '\n';
    out << result.str();
    return kExitOk;
}

int runMerge(const std::string& song, const std::string& merged, std::ostream& err) {
    // Stands outside attempt on purpose of status: what it throws reaches the catch clauses of
    // runCommandLine, while a failure inside attempt gives kExitFailed. The flag in each entry
    // tells whether the file is written.
    refuseSharedFiles(withStartFiles(
        {{songLabel(song), song, false}, {optionLabel("OUT", merged), merged, true}}, false));
    const bool merges = attempt(
        [&] {
            // Checked before the merge, so that an unusable place for OUT is reported before the
            // song is read.
            checkOutputPlace(optionLabel("OUT", merged), merged);
            mergeSongFile(song, merged);
        },
        reasonAlone, err);
    return merges ? kExitOk : kExitFailed;
}

}  // namespace

bool isCommandName(std::string_view word) {
    return std::find(kCommandNames.begin(), kCommandNames.end(), word) != kCommandNames.end();
}

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    CLI::App cli{tr("Chirpomat: a MIDI song to assembler data for a sixteen-voice one-bit player"),
                 "chirpomat"};
    // CLI11's own words for these flags, given here so the catalogue has them;
    // the subcommands copy the help flag as it is set now.
    cli.set_help_flag("-h,--help", tr("Print this help message and exit"));
    cli.set_version_flag("--version", std::string("chirpomat ") + CHIRPOMAT_VERSION,
                         tr("Display program version information and exit"));
    // Set before the subcommands are added, as they copy it then.
    cli.failure_message(
        [](const CLI::App*, const CLI::Error& e) { return usageMessage(e.what()); });
    // Exactly one command must be given. The dispatch below relies on this when it runs convert
    // without testing for it.
    cli.require_subcommand(1);

    // Shared by open and merge, which cannot both be given.
    std::string song;
    auto* open = cli.add_subcommand("open", tr("List the instruments and steps of a song"));
    open->add_option("SONG", song, tr("MIDI file"))->required();

    ConvertCommand convert;
    addConvertCommand(cli, convert);

    std::string merged;
    auto* merge = cli.add_subcommand(
        "merge",
        tr("Merge the tracks of a format-1 song into OUT, the format-0 song convert reads"));
    merge->add_option("SONG", song, tr("format-1 MIDI file"))->required();
    merge->add_option("OUT", merged, tr("MIDI file to write"))->required();

    RenderRequest renderRequest;
    auto* render = addRenderCommand(cli, renderRequest);

    SettingsCommand settingsCommand;
    auto* settings = addSettingsCommand(cli, settingsCommand);

    WatchCommand watchCommand;
    auto* watch = addWatchCommand(cli, watchCommand);

    FitCommand fitCommand;
    auto* fit = addFitCommand(cli, fitCommand);

    const std::vector<std::string> words =
        withOptionalFilesJoined(std::span<char* const>(argv, static_cast<std::size_t>(argc)),
                                "convert", kOptionalFileOptions);
    // These pointers lead into the strings of `words`, which must stay alive and unchanged until
    // the parse is over.
    std::vector<const char*> wordPointers;
    wordPointers.reserve(words.size());
    for (const std::string& word : words) wordPointers.push_back(word.c_str());
    try {
        cli.parse(static_cast<int>(wordPointers.size()), wordPointers.data());
    } catch (const CLI::Success& e) {
        // Help and version requests arrive as CLI::Success, which is itself a ParseError, so it
        // has to be caught first to keep its zero status.
        return cli.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        // Used for its message alone: CLI11's own error number is dropped in favour of kExitUsage.
        cli.exit(e, out, err);
        return kExitUsage;
    }

    try {
        if (*open) return runOpen(song, out, err);
        if (*merge) return runMerge(song, merged, err);
        // Progress is shown when standard error is a terminal, so a redirected log does not fill
        // with rewritten lines.
        if (*render) return runRender(renderRequest, out, err, ::isatty(STDERR_FILENO) == 1);
        if (*settings) return runSettings(settingsCommand, out, err);
        if (*watch) return runWatch(watchCommand, out, err);
        if (*fit) return runFit(fitCommand, out, err, ::isatty(STDERR_FILENO) == 1);
        return runConvert(convert, out, err, ::isatty(STDERR_FILENO) == 1);
    } catch (const UsageError& e) {
        return usageFailure(e.what(), err);
    } catch (const SameFileError& e) {
        return usageFailure(e.what(), err);
    }
}

}  // namespace chirpomat::cli
