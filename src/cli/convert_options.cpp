#include "convert_options.h"

#include <algorithm>
#include <sstream>

#include "base/errors.h"
#include "base/translation.h"
#include "command_steps.h"
#include "instruments/voice_line.h"
#include "settings/program_files.h"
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

std::int32_t offeredStep(const SongSurvey& survey, int step) {
    if (!offersStep(survey.division, step)) {
        throw UsageError(trFormat("--step {} is not offered for this song; steps: {}",
                                  {std::to_string(step), offeredStepsText(survey.division)}));
    }
    return step;
}

}  // namespace

void addConvertOptions(CLI::App& command, ConvertOptions& c) {
    c.command = &command;
    const auto integerOption = [&](const std::string& name, std::optional<std::string>& value,
                                   const std::string& help) {
        return command.add_option(name, value, help)->type_name("INT")->check(decimalInteger());
    };
    integerOption("--step", c.step, tr("ticks per row (one of the steps the song offers)"));
    integerOption("--transpose", c.transpose, tr("transposition (default 0)"));
    integerOption("--budget", c.budget, tr("memory available in bytes"));
    auto* db = command.add_flag("--db", c.db, tr("db/dw directives"));
    command.add_flag("--byte", c.byteWord, tr(".byte/.word directives"))->excludes(db);
    integerOption("--start-bar", c.startBar, tr("bars to drop at the start"))->check(barsToDrop());
    integerOption("--offset", c.offset, tr("sampling offset 0-99, percent of a step"))
        ->check(CLI::Range(0, 99).description(""));
    auto* noDrums = command.add_flag("--no-drums", c.noDrums, tr("leave out the drum channel"));
    command.add_flag("--drums", c.drums, tr("convert the drum channel (the default)"))
        ->excludes(noDrums);
    // Together they would leave out every note.
    auto* drumsOnly =
        command.add_flag("--drums-only", c.drumsOnly, tr("convert only the drum channel"))
            ->excludes(noDrums);
    command.add_flag("--all-channels", c.allChannels, tr("convert every channel (the default)"))
        ->excludes(drumsOnly);
    auto* takeover = command.add_flag("--takeover", c.takeover,
                                      tr("take over a busy voice when all 16 are in use"));
    command
        .add_flag("--no-takeover", c.noTakeover, tr("never take over a busy voice (the default)"))
        ->excludes(takeover);
    c.voicesOption =
        command.add_option("--voices", c.voices, tr("I=L1,L2,...: voice lines of instrument I"));
    c.offOption = command.add_option("--off", c.offs, tr("I: do not convert instrument I"));
    c.onOption = command.add_option("--on", c.ons, tr("I: convert instrument I"));
    c.templateOption = command.add_option("--template", c.templates,
                                          tr("I=NAME: load template NAME into instrument I"));
    // One value each time, so that neither a song after the option nor the
    // "--" before a song is taken for another.
    for (CLI::Option* option : {c.voicesOption, c.offOption, c.onOption, c.templateOption}) {
        option->allow_extra_args(false);
    }
}

std::vector<InstrumentEdit> instrumentEdits(const ConvertOptions& c) {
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

std::string budgetTextFor(const ConvertOptions& c, const SavedRequest& saved) {
    return c.budget ? *c.budget : saved.budgetText;
}

bool dbDirectivesFor(const ConvertOptions& c, const SavedRequest& saved) {
    if (c.db) return true;
    if (c.byteWord) return false;
    return saved.request.directives == ByteDirectives::db;
}

void applyConvertOptions(ConversionRequest& request, const ConvertOptions& c,
                         const SongSurvey& survey) {
    if (c.startBar) request.startBar = parseInteger(*c.startBar);
    // A switch left alone keeps what the settings file gave. Leaving out the
    // drums ends "only the drums", and "only the drums" takes them in.
    if (c.noDrums || c.allChannels) request.drumsOnly = false;
    if (c.noDrums) request.drums = false;
    if (c.drums || c.drumsOnly) request.drums = true;
    if (c.drumsOnly) request.drumsOnly = true;
    if (c.takeover || c.noTakeover) request.takeover = c.takeover;
    if (c.offset) request.offsetPercent = parseInteger(*c.offset);
    if (c.transpose) request.transposition = parseInteger(*c.transpose);
    if (c.step) {
        request.step = offeredStep(survey, parseInteger(*c.step));
    } else if (!request.step) {
        request.step = openingStep(survey.division, survey.tempoMicros);
    }
}

void warnAboutVoiceLines(const InstrumentEdit& edit, std::ostream& err) {
    if (edit.kind != InstrumentEdit::Kind::Voices) return;
    for (const std::string& text : voicesWarnings(edit.instrument, splitCommas(edit.value))) {
        err << warning(text) << '\n';
    }
}

void applyInstrumentEdit(ConversionRequest& request, const InstrumentEdit& edit,
                         const StartFiles& start, const TemplateLibrary& templates) {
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
        case InstrumentEdit::Kind::Template: {
            const auto& names = start.templateNames;
            if (std::find(names.begin(), names.end(), edit.value) == names.end()) {
                throw Error(trFormat("Шаблон \"{}\" не найден в {}", {edit.value, kTemplatesFile}));
            }
            instrument.lines = editorVoiceLines(templates.load(edit.value));
            instrument.templateName = edit.value;
            break;
        }
    }
}

}  // namespace chirpomat::cli
