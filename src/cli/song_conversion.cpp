#include "song_conversion.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "base/command_files.h"
#include "base/errors.h"
#include "base/output_set.h"
#include "base/translation.h"
#include "cli_prompts.h"
#include "command_steps.h"
#include "conversion/assembler_output.h"
#include "conversion/conversion_display.h"
#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "picture/picture_file.h"
#include "picture/song_picture.h"
#include "report/loss_report.h"
#include "settings/program_files.h"
#include "settings/set_txt_file.h"
#include "song_guard.h"
#include "start_files.h"

namespace chirpomat::cli {
namespace {

// What heads an error about the output `option` names.
FailureLabel outputLabelled(const char* option, const std::string& path) {
    return [label = optionLabel(option, path)](std::string_view reason) {
        return trFormat("{}: {}", {label, reason});
    };
}

// Adds the outputs that come from the conversion's result to `outputs`,
// whose assembler file is there already, and puts them all in place
// together. Returns false, every file left as it was, when one cannot be
// written.
bool writeOutputs(const SongFiles& f, const ConversionResult& result, OutputSet& outputs,
                  const ExtraOutputs& extra, std::ostream& err) {
    if (f.report) {
        const LossReportHeader header{f.song, result.pass.step, result.pass.rowsPerBar,
                                      result.summary};
        if (!attempt(
                [&] {
                    outputs.add(*f.report, lossReportJson(header, result.losses),
                                optionLabel("--report", *f.report));
                },
                reasonAlone, err)) {
            return false;
        }
    }
    if (f.picture) {
        std::string picture;
        if (!attempt(
                [&] {
                    picture = pictureFileBytes(SongPicture(pictureContentOf(result)),
                                               pictureFileTypeOf(*f.picture));
                },
                outputLabelled("--picture", *f.picture), err) ||
            !attempt(
                [&] { outputs.add(*f.picture, picture, optionLabel("--picture", *f.picture)); },
                reasonAlone, err)) {
            return false;
        }
    }
    if (extra && !attempt([&] { extra(result, outputs); }, reasonAlone, err)) return false;
    return attempt([&] { outputs.commit(); }, reasonAlone, err);
}

// Every output's place is checked before the song is read, so a mistyped
// folder costs no conversion and leaves set.txt and music.asm alone. The
// settings file beside the song is not: a song in a folder the person may not
// write in still converts.
bool outputPlacesFit(const SongFiles& f, const std::optional<std::filesystem::path>& settingsPath,
                     std::ostream& err) {
    std::vector<CommandFile> outputs = convertOutputs(f);
    if (settingsPath && f.settings.named) {
        outputs.push_back(settingsCommandFile(*settingsPath, f.settings, true));
    }
    return attempt(
        [&] {
            for (const CommandFile& output : outputs) checkOutputPlace(output.label, output.path);
        },
        reasonAlone, err);
}

// The song's conversion once the command has read its start files.
int convertStartedSong(const ConvertOptions& c, const SongFiles& f, const SongStart& shared,
                       std::ostream& out, std::ostream& err, const ConversionDone& done,
                       const ExtraOutputs& extra) {
    const std::span<const InstrumentEdit> edits = shared.edits;
    const StartFiles& start = shared.start;
    const TemplateLibrary& templates = shared.templates;
    const std::optional<std::filesystem::path> settingsPath = settingsFileFor(f.song, f.settings);
    CliPrompts prompts(f.song, err);
    const auto showMessage = [&prompts](std::string_view text) { prompts.showMessage(text); };

    SavedRequest saved;
    if (!runShowingErrors(prompts, [&] {
            saved = savedRequest(start, settingsPath, givenNumber(c, "budget").has_value());
        })) {
        return kExitFailed;
    }
    const std::string budgetText = budgetTextFor(c, saved);
    const bool db = dbDirectivesFor(c, saved);

    // What Open does: the song read once, its instruments counted and its
    // steps offered.
    std::vector<std::uint8_t> song;
    SongSurvey survey;
    const bool opened = runShowingErrors(prompts, [&] {
        song = songInOneTrack(MidiFile::load(f.song));
        survey = surveySong(song, showMessage);
        if (offeredSteps(survey.division).empty()) throw ConvertError("");
    });
    if (!opened) return kExitFailed;
    if (settingsPath && !runShowingErrors(prompts, [&] {
            fitSavedRequestToSong(saved, *settingsPath, survey, givenNumber(c, "step").has_value(),
                                  err);
        })) {
        return kExitFailed;
    }

    ConversionRequest request = std::move(saved.request);
    request.budget = parseInteger(budgetText);
    request.directives = db ? ByteDirectives::db : ByteDirectives::dotByte;
    applyConvertOptions(request, c, survey);
    for (const InstrumentEdit& edit : edits) {
        if (shared.wholeCommand) warnAboutVoiceLines(edit, err);
        if (!runShowingErrors(prompts,
                              [&] { applyInstrumentEdit(request, edit, start, templates); })) {
            return kExitFailed;
        }
    }
    // A picture type it cannot write is refused before the song is converted.
    if (f.picture && !attempt([&] { pictureFileTypeOf(*f.picture); }, reasonAlone, err)) {
        return kExitFailed;
    }

    ConversionResult result;
    // Every output is written in full before any is put in place, and the
    // settings only once they all are: a command that fails changes nothing.
    OutputSet outputs;
    const bool converted = runShowingErrors(prompts, [&] {
        rowsPerBarFor(survey.division, *request.step);
        result =
            convertToAssembler(song, request,
                               ConversionOutputs{.text = true,
                                                 .song = f.picture.has_value(),
                                                 .askedNotes = f.picture.has_value(),
                                                 .onMessage = showMessage,
                                                 .songAsRead = survey.song},
                               f.output ? std::filesystem::path(*f.output) : kOutputFile, outputs);
        result.summary.songPath = f.song;
    });
    if (!converted) return kExitFailed;
    if (const std::string line = lossSummaryLine(result.losses); !line.empty()) {
        err << warning(line) << '\n';
    }
    if (!writeOutputs(f, result, outputs, extra, err)) return kExitFailed;
    result.text.reset();
    // Saving set.txt only spares retyping the budget next time; a folder
    // the person may not write in must not cost the conversion.
    if (shared.wholeCommand) saveStartSettings(Settings{budgetText, db}, err);
    if (settingsPath) {
        saveSongSettings(*settingsPath, request, survey.notes, saved.keptWhileAbsent, err);
    }
    prompts.showMessage(conversionReport(result.summary));
    if (done) done(result);

    std::ostringstream rows;
    for (const CountedInstrumentRow& row : countedInstrumentRows(request, result, survey.notes)) {
        rows << row.index << '\t' << row.text << '\n';
    }
    if (auto message = prompts.takeLastMessage()) rows << toTerminalLines(*message) << '\n';
    out << rows.str();
    return kExitOk;
}

}  // namespace

void addSongConversionOptions(CLI::App& command, ConvertOptions& options, SongFiles& files,
                              bool namesOptional) {
    command
        .add_option("-o,--output", files.output,
                    tr("write the assembler file to FILE instead of music.asm; its folder must "
                       "exist"))
        ->type_name("FILE");
    addConvertOptions(command, options);
    const auto fileOption = [&](const std::string& name, std::optional<std::string>& value,
                                const std::string& help) {
        CLI::Option* option = command.add_option(name, value, help);
        if (namesOptional) {
            // Never a value of its own: the command line comes with FILE
            // joined to the option, as withOptionalFilesJoined() joins it.
            option->type_name("[FILE]")->expected(0, 0);
        } else {
            option->type_name("FILE");
        }
    };
    fileOption("--report", files.report,
               tr("write the notes the conversion lost, and why, to FILE as JSON"));
    fileOption("--picture", files.picture,
               tr("draw the converted song beside the song's own notes to FILE "
                  "(.png, .svg or .pdf)"));
    addSettingsFileOptions(command, files.settings, true);
}

std::vector<CommandFile> convertOutputs(const SongFiles& f) {
    std::vector<CommandFile> files;
    if (f.output) {
        files.push_back({optionLabel("-o", *f.output), *f.output, true});
    } else {
        files.push_back({outputLabel(kOutputFile), kOutputFile, true});
    }
    if (f.report) files.push_back({optionLabel("--report", *f.report), *f.report, true});
    if (f.picture) files.push_back({optionLabel("--picture", *f.picture), *f.picture, true});
    return files;
}

void saveStartSettings(const Settings& settings, std::ostream& err) {
    try {
        writeSettings(kSettingsFile, settings);
    } catch (const Error& e) {
        err << warning(trFormat("{} was not saved: {}", {kSettingsFile, toTerminalLines(e.what())}))
            << '\n';
    }
}

int convertSongFile(const ConvertOptions& c, const SongFiles& f, std::ostream& out,
                    std::ostream& err, const ConversionDone& done, const ExtraOutputs& extra) {
    const std::vector<InstrumentEdit> edits = instrumentEdits(c);
    const std::optional<std::filesystem::path> settingsPath = settingsFileFor(f.song, f.settings);
    std::vector<CommandFile> files{{songLabel(f.song), f.song, false}};
    const std::vector<CommandFile> outputs = convertOutputs(f);
    files.insert(files.end(), outputs.begin(), outputs.end());
    if (settingsPath) files.push_back(settingsCommandFile(*settingsPath, f.settings, true));
    refuseSharedFiles(withStartFiles(files, true));
    if (!attempt([&] { refuseSongOutputs(files); }, reasonAlone, err)) return kExitFailed;
    if (!outputPlacesFit(f, settingsPath, err)) return kExitFailed;
    const TemplateLibrary templates(kTemplatesFile);
    const StartFiles start = readStartFiles(templates, err);
    return convertStartedSong(c, f, {templates, start, edits, true}, out, err, done, extra);
}

int convertBatchSong(const ConvertOptions& c, const SongFiles& f, const SongStart& shared,
                     std::ostream& out, std::ostream& err) {
    return convertStartedSong(c, f, shared, out, err, {}, {});
}

}  // namespace chirpomat::cli
