#include "convert_command.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <sstream>

#include "app/application.h"
#include "app/conversion_display.h"
#include "app/settings.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/translation.h"
#include "cli_prompts.h"
#include "command_steps.h"
#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "instruments/instrument_table.h"
#include "instruments/template_library.h"
#include "instruments/voice_line.h"
#include "picture/picture_file.h"
#include "picture/song_picture.h"
#include "report/loss_report.h"
#include "voices_warnings.h"

namespace chirpomat::cli {
namespace {

// What the edit boxes take: an optional sign and decimal digits within 32
// bits. Checked while the command line is read, so a malformed number stops
// the command before it reads or writes any file.
CLI::Validator decimalInteger() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                parseInteger(text);
                return {};
            } catch (const ConvertError& e) {
                return e.what();
            }
        },
        "");
}

// The bars --start-bar drops: a count, so never below 0.
CLI::Validator barsToDrop() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            try {
                if (parseInteger(text) >= 0) return {};
            } catch (const ConvertError& e) {
                return e.what();
            }
            return trFormat("expected how many bars to drop, 0 or more, not {}", {text});
        },
        "");
}

int instrumentIndex(const std::string& text, std::string_view option) {
    try {
        const int i = parseInteger(text);
        if (i >= 0 && i < kInstrumentCount) return i;
    } catch (const ConvertError&) {
    }
    throw UsageError(trFormat("{}: instrument index must be 0-255, not '{}'", {option, text}));
}

// "I=REST" as given to --voices and --template.
std::pair<int, std::string> instrumentAssignment(const std::string& text, std::string_view option) {
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        throw UsageError(trFormat("{}: expected INDEX=VALUE, not '{}'", {option, text}));
    }
    return {instrumentIndex(text.substr(0, eq), option), text.substr(eq + 1)};
}

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) parts.push_back(part);
    return parts;
}

// One instrument edit, kept in command-line order: later edits of the same
// instrument see what earlier ones stored.
struct InstrumentEdit {
    enum class Kind { Voices, Off, On, Template } kind;
    int instrument;
    std::string value;
};

// The instrument options in the order they were given.
std::vector<InstrumentEdit> instrumentEdits(const ConvertCommand& c) {
    std::vector<InstrumentEdit> edits;
    std::size_t vi = 0, offi = 0, oni = 0, ti = 0;
    for (const CLI::Option* opt : c.command->parse_order()) {
        if (opt == c.voicesOption) {
            auto [i, lines] = instrumentAssignment(c.voices[vi++], "--voices");
            edits.push_back({InstrumentEdit::Kind::Voices, i, lines});
        } else if (opt == c.offOption) {
            edits.push_back(
                {InstrumentEdit::Kind::Off, instrumentIndex(c.offs[offi++], "--off"), {}});
        } else if (opt == c.onOption) {
            edits.push_back({InstrumentEdit::Kind::On, instrumentIndex(c.ons[oni++], "--on"), {}});
        } else if (opt == c.templateOption) {
            auto [i, name] = instrumentAssignment(c.templates[ti++], "--template");
            edits.push_back({InstrumentEdit::Kind::Template, i, name});
        }
    }
    return edits;
}

// The voice lines the editor keeps of `lines`, as it reads them.
std::vector<VoiceLine> editorVoiceLines(std::span<const std::string> lines) {
    std::vector<VoiceLine> kept;
    for (const EditorLine& line : readEditorLines(lines)) {
        if (line.fate == EditorLineFate::stored || line.fate == EditorLineFate::completed) {
            kept.push_back(line.line);
        }
    }
    return kept;
}

// What the window reads as it starts: set.txt's budget and directives, and
// the names in templates.txt. A file that is not there is the first run.
struct StartFiles {
    Settings settings{std::to_string(kDefaultBudget), false};
    std::vector<std::string> templateNames;
};

bool isMissing(const std::filesystem::path& path) {
    std::error_code ec;
    return !std::filesystem::exists(path, ec) && !ec;
}

// A file that cannot be read leaves the defaults in place and the command
// goes on, so it only earns a warning: the first one, as the window reports it.
StartFiles readStartFiles(const TemplateLibrary& templates, std::ostream& err) {
    StartFiles start;
    std::exception_ptr firstError;
    if (!isMissing(kSettingsFile)) {
        try {
            const Settings s = readSettings(kSettingsFile);
            start.settings.budgetText = s.budgetText;
            start.settings.dbDirectives = s.dbDirectives;
        } catch (const Error&) {
            firstError = std::current_exception();
        }
    }
    if (!isMissing(kTemplatesFile)) {
        try {
            start.templateNames = templates.names();
        } catch (const Error&) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    attempt(
        [&] {
            if (firstError) std::rethrow_exception(firstError);
        },
        warning, err);
    return start;
}

// Without --budget the budget is the one set.txt keeps, which the person may
// not remember typing; the message says where it came from.
void checkSavedBudget(std::string_view budget) {
    try {
        parseInteger(budget);
    } catch (const ConvertError& e) {
        throw Error(trFormat("{}: the memory budget {}", {kSettingsFile, e.what()}));
    }
}

std::int32_t offeredStep(const SongSurvey& survey, int step) {
    const std::vector<std::int32_t> steps = offeredSteps(survey.division);
    if (std::find(steps.begin(), steps.end(), step) == steps.end()) {
        std::string offered;
        for (const std::int32_t item : steps) {
            if (!offered.empty()) offered += ' ';
            offered += std::to_string(item);
        }
        throw UsageError(trFormat("--step {} is not offered for this song; steps: {}",
                                  {std::to_string(step), offered}));
    }
    return step;
}

void applyEdit(ConversionRequest& request, const InstrumentEdit& edit,
               const std::vector<std::string>& templateNames, const TemplateLibrary& templates) {
    InstrumentRequest& instrument = request.instruments[static_cast<std::size_t>(edit.instrument)];
    switch (edit.kind) {
        case InstrumentEdit::Kind::Voices:
            instrument.lines = editorVoiceLines(splitCommas(edit.value));
            instrument.templateName.clear();
            break;
        case InstrumentEdit::Kind::Off:
        case InstrumentEdit::Kind::On:
            instrument.use = edit.kind == InstrumentEdit::Kind::On;
            break;
        case InstrumentEdit::Kind::Template:
            if (std::find(templateNames.begin(), templateNames.end(), edit.value) ==
                templateNames.end()) {
                throw Error(trFormat("Шаблон \"{}\" не найден в {}", {edit.value, kTemplatesFile}));
            }
            instrument.lines = editorVoiceLines(templates.load(edit.value));
            instrument.templateName = edit.value;
            break;
    }
}

// The files convert writes, as its messages name them.
std::vector<CommandFile> convertOutputs(const ConvertCommand& c) {
    std::vector<CommandFile> files;
    if (c.output) {
        files.push_back({optionLabel("-o", *c.output), *c.output, true});
    } else {
        files.push_back({outputLabel(kOutputFile), kOutputFile, true});
    }
    if (c.report) files.push_back({optionLabel("--report", *c.report), *c.report, true});
    if (c.picture) files.push_back({optionLabel("--picture", *c.picture), *c.picture, true});
    return files;
}

// The summary line whenever notes were lost, and the JSON report when asked
// for. Returns false when the report could not be written.
bool reportLosses(const ConvertCommand& c, const ConversionResult& result, std::ostream& err) {
    if (const std::string line = lossSummaryLine(result.losses); !line.empty()) {
        err << warning(line) << '\n';
    }
    if (!c.report) return true;
    const LossReportHeader header{c.song, result.pass.step, result.pass.rowsPerBar, result.summary};
    return attempt([&] { writeFileAtomically(*c.report, lossReportJson(header, result.losses)); },
                   [&](std::string_view reason) {
                       return trFormat("{}: {}", {optionLabel("--report", *c.report), reason});
                   },
                   err);
}

}  // namespace

CLI::App* addConvertCommand(CLI::App& cli, ConvertCommand& c) {
    auto* convert =
        cli.add_subcommand("convert", tr("Convert a song to music.asm, or to the file -o names"));
    c.command = convert;
    convert->add_option("SONG", c.song, tr("MIDI file"))->required();
    convert
        ->add_option("-o,--output", c.output,
                     tr("write the assembler file to FILE instead of music.asm; its folder must "
                        "exist"))
        ->type_name("FILE");
    const auto integerOption = [&](const std::string& name, std::optional<std::string>& value,
                                   const std::string& help) {
        return convert->add_option(name, value, help)->type_name("INT")->check(decimalInteger());
    };
    integerOption("--step", c.step, tr("ticks per row (one of the steps the song offers)"));
    integerOption("--transpose", c.transpose, tr("transposition (default 0)"));
    integerOption("--budget", c.budget, tr("memory available in bytes"));
    auto* db = convert->add_flag("--db", c.db, tr("db/dw directives"));
    convert->add_flag("--byte", c.byteWord, tr(".byte/.word directives"))->excludes(db);
    integerOption("--start-bar", c.startBar, tr("bars to drop at the start"))->check(barsToDrop());
    integerOption("--offset", c.offset, tr("sampling offset 0-99, percent of a step"))
        ->check(CLI::Range(0, 99).description(""));
    auto* noDrums = convert->add_flag("--no-drums", c.noDrums, tr("leave out the drum channel"));
    // Together they would leave out every note.
    convert->add_flag("--drums-only", c.drumsOnly, tr("convert only the drum channel"))
        ->excludes(noDrums);
    convert->add_flag("--takeover", c.takeover,
                      tr("take over a busy voice when all 16 are in use"));
    convert
        ->add_option("--report", c.report,
                     tr("write the notes the conversion lost, and why, to FILE as JSON"))
        ->type_name("FILE");
    convert
        ->add_option("--picture", c.picture,
                     tr("draw the converted song beside the song's own notes to FILE "
                        "(.png, .svg or .pdf)"))
        ->type_name("FILE");
    c.voicesOption =
        convert->add_option("--voices", c.voices, tr("I=L1,L2,...: voice lines of instrument I"));
    c.offOption = convert->add_option("--off", c.offs, tr("I: do not convert instrument I"));
    c.onOption = convert->add_option("--on", c.ons, tr("I: convert instrument I"));
    c.templateOption = convert->add_option("--template", c.templates,
                                           tr("I=NAME: load template NAME into instrument I"));
    return convert;
}

int runConvert(const ConvertCommand& c, std::ostream& out, std::ostream& err) {
    const std::vector<InstrumentEdit> edits = instrumentEdits(c);
    const std::vector<CommandFile> outputs = convertOutputs(c);
    std::vector<CommandFile> files{{songLabel(c.song), c.song, false}};
    files.insert(files.end(), outputs.begin(), outputs.end());
    refuseSharedFiles(withStartFiles(std::move(files), true));
    // Every output's place is checked before the song is read, so a mistyped
    // folder costs no conversion and leaves set.txt and music.asm alone.
    const bool placesFit = attempt(
        [&] {
            for (const CommandFile& output : outputs) checkOutputPlace(output.label, output.path);
        },
        reasonAlone, err);
    if (!placesFit) return kExitFailed;
    CliPrompts prompts(c.song, err);
    const auto showMessage = [&prompts](std::string_view text) { prompts.showMessage(text); };
    const TemplateLibrary templates(kTemplatesFile);
    const StartFiles start = readStartFiles(templates, err);

    ConversionRequest request;
    std::string budgetText = start.settings.budgetText;
    if (c.budget) {
        budgetText = *c.budget;
    } else if (!runShowingErrors(prompts, [&] { checkSavedBudget(budgetText); })) {
        return kExitFailed;
    }
    bool db = start.settings.dbDirectives;
    if (c.db) db = true;
    if (c.byteWord) db = false;

    // What Open does: the song read once, its instruments counted and its
    // steps offered.
    std::vector<std::uint8_t> song;
    SongSurvey survey;
    const bool opened = runShowingErrors(prompts, [&] {
        song = songInOneTrack(MidiFile::load(c.song));
        survey = surveySong(song, showMessage);
        if (offeredSteps(survey.division).empty()) throw ConvertError("");
    });
    if (!opened) return kExitFailed;

    request.budget = parseInteger(budgetText);
    request.directives = db ? ByteDirectives::db : ByteDirectives::dotByte;
    if (c.startBar) request.startBar = parseInteger(*c.startBar);
    request.drums = !c.noDrums;
    request.drumsOnly = c.drumsOnly;
    request.takeover = c.takeover;
    if (c.offset) request.offsetPercent = parseInteger(*c.offset);
    if (c.transpose) request.transposition = parseInteger(*c.transpose);
    request.step = c.step ? offeredStep(survey, parseInteger(*c.step))
                          : openingStep(survey.division, survey.tempoMicros);
    for (const InstrumentEdit& edit : edits) {
        if (edit.kind == InstrumentEdit::Kind::Voices) {
            for (const std::string& text :
                 voicesWarnings(edit.instrument, splitCommas(edit.value))) {
                err << warning(text) << '\n';
            }
        }
        if (!runShowingErrors(prompts,
                              [&] { applyEdit(request, edit, start.templateNames, templates); })) {
            return kExitFailed;
        }
    }
    // A picture type it cannot write is refused before the song is converted.
    if (c.picture && !attempt([&] { pictureFileTypeOf(*c.picture); }, reasonAlone, err)) {
        return kExitFailed;
    }

    ConversionResult result;
    const bool converted = runShowingErrors(prompts, [&] {
        // Saving set.txt only spares retyping the budget next time; a folder
        // the person may not write in must not cost the conversion.
        try {
            writeSettings(kSettingsFile, Settings{budgetText, db});
        } catch (const Error& e) {
            err << warning(
                       trFormat("{} was not saved: {}", {kSettingsFile, toTerminalLines(e.what())}))
                << '\n';
        }
        rowsPerBarFor(survey.division, *request.step);
        const std::filesystem::path outputPath = c.output ? *c.output : kOutputFile;
        // The assembler file is only replaced once the conversion has succeeded.
        AtomicFile output(outputPath);
        result = convertSong(song, request,
                             ConversionOutputs{.text = true,
                                               .song = c.picture.has_value(),
                                               .askedNotes = c.picture.has_value(),
                                               .onMessage = showMessage,
                                               .songAsRead = survey.song});
        output.write(*result.text);
        output.commit();
        result.text.reset();
        result.summary.songPath = c.song;
        prompts.showMessage(conversionReport(result.summary));
    });
    if (!converted) return kExitFailed;
    if (!reportLosses(c, result, err)) return kExitFailed;
    if (c.picture &&
        !attempt([&] { writePictureFile(*c.picture, SongPicture(pictureContentOf(result))); },
                 [&](std::string_view reason) {
                     return trFormat("{}: {}", {optionLabel("--picture", *c.picture), reason});
                 },
                 err)) {
        return kExitFailed;
    }

    std::ostringstream rows;
    for (int i = 0; i < kInstrumentCount; ++i) {
        if (survey.notes[static_cast<std::size_t>(i)] == 0) continue;
        const auto& asked = request.instruments[static_cast<std::size_t>(i)];
        const auto lines =
            static_cast<int>(std::min<std::size_t>(asked.lines.size(), kMaxVoiceLines));
        rows << i << '\t'
             << countedInstrumentRow(instrumentName(i),
                                     result.instruments[static_cast<std::size_t>(i)], lines)
             << '\n';
    }
    if (auto message = prompts.takeLastMessage()) rows << toTerminalLines(*message) << '\n';
    out << rows.str();
    return kExitOk;
}

}  // namespace chirpomat::cli
