/*
 * Prints the settings a song's next conversion would begin with, without converting it or writing
 * a file. Start files and the settings file are merged into a request, the song is loaded and
 * surveyed, and the request is then fitted to that survey before being turned into text. Each
 * stage needs the one before it, and a failure inside the guarded block ends the command with
 * nothing printed to `out`.
 */
#include "settings_command.h"

#include <cstdint>
#include <vector>

#include "base/errors.h"
#include "base/translation.h"
#include "cli_prompts.h"
#include "command_steps.h"
#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "instruments/template_library.h"
#include "midi/midi_file.h"
#include "settings/program_files.h"
#include "settings/song_settings.h"
#include "start_files.h"

namespace chirpomat::cli {

CLI::App* addSettingsCommand(CLI::App& cli, SettingsCommand& c) {
    auto* settings = cli.add_subcommand(
        "settings", tr("Print the settings the next convert of SONG would start from"));
    settings->add_option("SONG", c.song, tr("MIDI file"))->required();
    // Passing false leaves out --no-settings, which runSettings relies on when it dereferences the
    // path.
    addSettingsFileOptions(*settings, c.settings, false);
    return settings;
}

int runSettings(const SettingsCommand& c, std::ostream& out, std::ostream& err) {
    // Never none: --no-settings is not offered here.
    const std::filesystem::path path = *settingsFileFor(c.song, c.settings);
    CliPrompts prompts(c.song, err);
    const auto showMessage = [&prompts](std::string_view text) { prompts.showMessage(text); };
    const TemplateLibrary templates(kTemplatesFile);
    const StartFiles start = readStartFiles(templates, err);
    std::string text;
    const bool shown = runShowingErrors(prompts, [&] {
        SavedRequest saved = savedRequest(start, path, false);
        // What Open does, and convert after it.
        const std::vector<std::uint8_t> song = songInOneTrack(MidiFile::load(c.song));
        const SongSurvey survey = surveySong(song, showMessage);
        if (offeredSteps(survey.division).empty()) throw ConvertError("");
        fitSavedRequestToSong(saved, path, survey, false, err);
        // A saved step has already been checked against the song by the fit above, so only a
        // missing one is chosen here.
        if (!saved.request.step) {
            saved.request.step = openingStep(survey.division, survey.tempoMicros);
        }
        text = songSettingsText(saved.request, survey.notes, saved.keptWhileAbsent);
    });
    if (!shown) return kExitFailed;
    out << text;
    return kExitOk;
}

}  // namespace chirpomat::cli
