#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/command_files.h"
#include "conversion/conversion_request.h"
#include "conversion/song_survey.h"
#include "settings/song_settings.h"
#include "start_files.h"

namespace chirpomat::cli {

// Which settings file a command reads and writes for its song.
struct SettingsFileChoice {
    std::optional<std::string> named;  // --settings: this file instead of the one beside the song
    bool none = false;                 // --no-settings: none at all
};

// Adds --settings to `command` and, for a command that saves the settings
// (`saves`), --no-settings.
void addSettingsFileOptions(CLI::App& command, SettingsFileChoice& choice, bool saves);

// The song's settings file as the choice leaves it; none with --no-settings.
std::optional<std::filesystem::path> settingsFileFor(const std::string& song,
                                                     const SettingsFileChoice& choice);

// The settings file among a command's files, as its messages name it.
CommandFile settingsCommandFile(const std::filesystem::path& path, const SettingsFileChoice& choice,
                                bool written);

// What a song is converted with before the command line has its say.
struct SavedRequest {
    // The defaults, then set.txt's budget and directives, then the settings file.
    ConversionRequest request;
    // The budget as it is to be saved in set.txt: set.txt's own text unless
    // the settings file gave one.
    std::string budgetText;
    std::vector<int> instrumentsNamed;   // by the settings file
    std::vector<int> instrumentsAbsent;  // of those, the ones it marks absent
    // The instruments the file names that the song does not play now, whose
    // settings it keeps for when the song plays them again; set by
    // fitSavedRequestToSong.
    InstrumentFlags keptWhileAbsent{};
};

// Reads the settings file at `path` when there is one over set.txt's budget
// and directives. A malformed file throws SongSettingsError; a malformed
// budget in set.txt throws only where it would be used: `budgetGiven` says
// the command line gives one.
SavedRequest savedRequest(const StartFiles& start, const std::optional<std::filesystem::path>& path,
                          bool budgetGiven);

// The instruments the settings file names that the song does not play keep
// their settings, which the file the conversion writes keeps for them,
// marked absent, until the song plays them again: a musician who mutes an
// instrument for a while gets its voice lines back with it. Those the file
// did not mark absent yet are named once in a warning on `err`. A step the
// song does not offer throws Error naming the file: the song has changed
// since it was saved, or the file was edited.
void fitSavedRequestToSong(SavedRequest& saved, const std::filesystem::path& path,
                           const SongSurvey& survey, bool stepGiven, std::ostream& err);

// Writes the settings a conversion used back to `path`, keeping those of the
// instruments `kept` names though the song does not play them. A file that
// cannot be written costs no conversion, so it only earns a warning on `err`.
void saveSongSettings(const std::filesystem::path& path, const ConversionRequest& request,
                      const std::array<std::int32_t, kInstrumentCount>& notes,
                      const InstrumentFlags& kept, std::ostream& err);

}  // namespace chirpomat::cli
