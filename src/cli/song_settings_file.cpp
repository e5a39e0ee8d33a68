/*
 * Finds, reads, fits and saves the settings file that belongs to a song. The path comes from the
 * command's options, and savedRequest lays the file's settings over those from the start files.
 * Once the song has been surveyed, fitSavedRequestToSong compares the result with what the song
 * plays and records which absent instruments to keep. That record must reach saveSongSettings,
 * which passes it to the writer along with the request and note counts.
 */
#include "song_settings_file.h"

#include <algorithm>
#include <system_error>

#include "base/errors.h"
#include "base/translation.h"
#include "cli_prompts.h"
#include "command_steps.h"
#include "conversion/setting_boxes.h"
#include "convert_options.h"
#include "instruments/instrument_table.h"
#include "settings/absent_instruments.h"
#include "settings/song_settings.h"

namespace chirpomat::cli {
namespace {

namespace fs = std::filesystem;

std::string shown(const fs::path& path) { return escapeUnprintable(path.string()); }

// Builds text such as "4 (NAME), 9", where 9 has no name; an empty list gives an empty string.
std::string instrumentList(const std::vector<int>& indices) {
    std::string list;
    for (const int index : indices) {
        if (!list.empty()) list += ", ";
        list += std::to_string(index);
        if (const std::string_view name = instrumentName(index); !name.empty()) {
            list += " (" + std::string(name) + ")";
        }
    }
    return list;
}

}  // namespace

void addSettingsFileOptions(CLI::App& command, SettingsFileChoice& choice, bool saves) {
    const char* help = saves ? tr("read the song's settings from FILE and save them there, "
                                  "instead of SONG.chirpomat beside the song")
                             : tr("read the song's settings from FILE instead of SONG.chirpomat "
                                  "beside the song");
    auto* named = command.add_option("--settings", choice.named, help)->type_name("FILE");
    // A command that only reads the settings has no --no-settings, so `none` keeps its default of
    // false there. Where both options exist, CLI11 refuses them together.
    if (saves) {
        command
            .add_flag("--no-settings", choice.none,
                      tr("neither read nor save the song's settings file"))
            ->excludes(named);
    }
}

std::optional<fs::path> settingsFileFor(const std::string& song, const SettingsFileChoice& choice) {
    if (choice.none) return std::nullopt;
    if (choice.named) return fs::path(*choice.named);
    return songSettingsPathFor(song);
}

CommandFile settingsCommandFile(const fs::path& path, const SettingsFileChoice& choice,
                                bool written) {
    const std::string label = choice.named ? optionLabel("--settings", path)
                                           : trFormat("the settings file {}", {shown(path)});
    return {label, path, written};
}

SavedRequest savedRequest(const StartFiles& start, const std::optional<fs::path>& path,
                          bool budgetGiven) {
    SavedRequest saved;
    saved.budgetText = start.settings.budgetText;
    // A budget in set.txt that is no number is refused below when nothing
    // else gives one.
    saved.request =
        shownRequest(savedStartBoxes(start.settings.budgetText, start.settings.dbDirectives));
    bool fileGivesBudget = false;
    // A file that cannot even be looked at is read, so the person hears why.
    std::error_code ec;
    // exists() returns false both for a missing file and for a failed check, and only the failure
    // sets `ec`. A missing file is simply skipped, leaving the request from set.txt.
    if (path && (fs::exists(*path, ec) || ec)) {
        // The request built so far is handed in as the base, so it must be complete before the
        // file is read.
        SongSettings settings = readSongSettings(*path, saved.request);
        saved.request = std::move(settings.request);
        saved.instrumentsNamed = std::move(settings.instrumentsNamed);
        saved.instrumentsAbsent = std::move(settings.instrumentsAbsent);
        fileGivesBudget = settings.givesBudget;
    }
    if (fileGivesBudget) {
        // The text is made again from the number in the file, so the budget later saved in set.txt
        // matches the one used. This has to follow the move of the request above.
        saved.budgetText = std::to_string(saved.request.budget);
    } else if (!budgetGiven) {
        // Reached only when neither the file nor the command line gives a budget. With --budget
        // given, a malformed set.txt budget passes through here unchecked.
        checkSavedBudget(start.settings.budgetText);
    }
    return saved;
}

void fitSavedRequestToSong(SavedRequest& saved, const fs::path& path, const SongSurvey& survey,
                           bool stepGiven, std::ostream& err) {
    const AbsentInstruments absent = absentInstruments(saved.request, saved.instrumentsNamed,
                                                       saved.instrumentsAbsent, survey.notes);
    // Stored before the step check below, and holds all the kept instruments, whereas the warning
    // names only the newly absent ones.
    saved.keptWhileAbsent = absent.kept;
    if (const std::vector<int>& newlyAbsent = absent.newlyAbsent; !newlyAbsent.empty()) {
        err << warning(trFormat("{}: the song does not play these instruments now; their "
                                "settings are kept for when it plays them again: {}",
                                {shown(path), instrumentList(newlyAbsent)}))
            << '\n';
    }
    // A step from the command line replaces the saved one later, so an unsuitable saved step must
    // not stop the command. With no saved step there is nothing to check.
    if (stepGiven || !saved.request.step) return;
    if (offersStep(survey.division, *saved.request.step)) return;
    throw Error(stepNotOfferedText(shown(path), *saved.request.step, survey.division));
}

void saveSongSettings(const fs::path& path, const ConversionRequest& request,
                      const std::array<std::int32_t, kInstrumentCount>& notes,
                      const InstrumentFlags& kept, std::ostream& err) {
    // Only Error becomes a warning; an exception of another type still reaches the caller.
    try {
        writeSongSettings(path, request, notes, kept);
    } catch (const Error& e) {
        err << warning(trFormat("{} was not saved: {}", {shown(path), toTerminalLines(e.what())}))
            << '\n';
    }
}

}  // namespace chirpomat::cli
