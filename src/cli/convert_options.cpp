/*
 * Turns the conversion options of the command line into changes to a ConversionRequest. Options
 * are registered from the kConversionSettings table and bound to a ConvertOptions, which holds
 * numbers as text and switches as flags until a song has been surveyed. The general settings are
 * then applied in table order, with the step last as it depends on the song. Instrument options
 * are turned into a list of edits in the order typed, and applied one by one. The ConvertOptions
 * must stay in place from registration to parsing, because CLI11 writes into its members, and the
 * command must outlive it, as the edits are read from its parse order.
 */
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
    // An empty string accepts the value and any other string is the refusal CLI11 reports. The
    // text itself is left as typed, and is parsed again when the options are applied.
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

// A number an option takes at least, refused with `refusal`.
CLI::Validator atLeast(std::int64_t least, const char* refusal) {
    // A number that parses but is below `least` leaves the try block without returning and gets
    // `refusal`; text that is no number gets the parser's own message.
    return CLI::Validator(
        [least, refusal](std::string& text) -> std::string {
            try {
                if (parseInteger(text) >= least) return {};
            } catch (const ConvertError& e) {
                return e.what();
            }
            return trFormat(refusal, {text});
        },
        "");
}

// Text that does not parse and a number out of range end in the same error: both \"x\" and \"-1\"
// reach the throw. The message spells out 0-255, so it has to agree with kInstrumentCount.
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
    // Splits at the first '=', so the value may hold more of them: \"3=a=b\" gives 3 and \"a=b\",
    // and \"3=\" gives 3 with an empty value.
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
        throw UsageError(trFormat("{}: expected INDEX=VALUE, not '{}'", {option, text}));
    }
    return {instrumentIndex(text.substr(0, eq), option), text.substr(eq + 1)};
}

// Empty parts in the middle are kept, but one at the end is not: \"a,,b\" gives three parts,
// \"a,\" gives one and an empty text gives none.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) parts.push_back(part);
    return parts;
}

// The voice lines the editor keeps of `lines`, as it reads them.
std::vector<VoiceLine> editorVoiceLines(std::span<const std::string> lines) {
    // Lines with any other fate are dropped, so the result can be shorter than the input or empty.
    std::vector<VoiceLine> kept;
    for (const EditorLine& line : readEditorLines(lines)) {
        if (line.fate == EditorLineFate::stored || line.fate == EditorLineFate::completed) {
            kept.push_back(line.line);
        }
    }
    return kept;
}

// Passes an offered step through unchanged; otherwise the error lists the steps the song's
// division allows.
std::int32_t offeredStep(const SongSurvey& survey, int step) {
    if (!offersStep(survey.division, step)) {
        throw UsageError(trFormat("--step {} is not offered for this song; steps: {}",
                                  {std::to_string(step), offeredStepsText(survey.division)}));
    }
    return step;
}

}  // namespace

// Whether the switch `name` was given.
bool gave(const ConvertOptions& c, std::string_view name) {
    // Looks for a switch that is both set and of this name. Number options are not found here, and
    // a name the table lacks gives false rather than an error.
    for (std::size_t i = 0; i < kConversionSettingCount; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            if (c.switches[i][j] && kConversionSettings[i].options[j].name == name) return true;
        }
    }
    return false;
}

// Returns a reference into `c`, which must outlive its use.
const std::optional<std::string>& givenNumber(const ConvertOptions& c, std::string_view key) {
    return c.numbers[conversionSettingIndex(key)];
}

void addConvertOptions(CLI::App& command, ConvertOptions& c) {
    c.command = &command;
    // Added in their places, which --help shows; the table lists them by setting.
    struct Placed {
        std::size_t setting, option;
    };
    // Holds table positions rather than the options themselves, so that after sorting by place
    // each option still finds its setting's slot in `numbers` or `switches`.
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < kConversionSettingCount; ++i) {
        for (std::size_t j = 0; j < 2; ++j) {
            if (!kConversionSettings[i].options[j].name.empty()) placed.push_back({i, j});
        }
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return kConversionSettings[a.setting].options[a.option].place <
               kConversionSettings[b.setting].options[b.option].place;
    });
    // Starts as null pointers. An entry still null after the loop marks an option the table does
    // not have, which the exclusions below skip.
    std::array<std::array<CLI::Option*, 2>, kConversionSettingCount> added{};
    for (const auto [i, j] : placed) {
        const ConversionSetting& setting = kConversionSettings[i];
        const SettingOption& option = setting.options[j];
        const std::string name(option.name);
        if (option.takes.empty()) {
            // An option that takes nothing is a switch with a flag of its own, while number
            // options write to the one slot of their setting.
            added[i][j] = command.add_flag(name, c.switches[i][j], tr(option.help));
            continue;
        }
        CLI::Option* typed = command.add_option(name, c.numbers[i], tr(option.help))
                                 ->type_name("INT")
                                 ->check(decimalInteger());
        if (option.check == OptionCheck::least)
            typed->check(atLeast(setting.least, option.refusal));
        // The empty description keeps CLI11's own range text out of the help.
        if (option.check == OptionCheck::range) {
            typed->check(CLI::Range(setting.least, setting.most).description(""));
        }
        added[i][j] = typed;
    }
    // The two ways of one setting exclude each other, and "only the drums"
    // excludes leaving them out, as together they would leave out every note.
    for (std::size_t i = 0; i < kConversionSettingCount; ++i) {
        if (added[i][0] == nullptr || added[i][1] == nullptr) continue;
        // The option with the higher place names the other: with places 3 and 5, the one at 5
        // excludes the one at 3.
        const bool firstIsLater =
            kConversionSettings[i].options[0].place > kConversionSettings[i].options[1].place;
        added[i][firstIsLater ? 0 : 1]->excludes(added[i][firstIsLater ? 1 : 0]);
    }
    // get_option throws for an unknown name, so the table must hold both switches and they must
    // have been added by now.
    command.get_option("--drums-only")->excludes(command.get_option("--no-drums"));
    // The four option pointers are kept because instrumentEdits recognises the options by address
    // in the parse order.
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

// CLI11 stores the values of each option apart, so the order between kinds is rebuilt from
// parse_order, with one counter for each kind. For \"--off 3 --voices 5=x --on 3\" the result is
// Off 3, Voices 5, On 3, each taken from index 0 of its own list. This holds only while one
// occurrence takes one value, which allow_extra_args(false) ensures.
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

// Gives the text as typed, not a parsed number.
std::string budgetTextFor(const ConvertOptions& c, const SavedRequest& saved) {
    return givenNumber(c, "budget").value_or(saved.budgetText);
}

bool dbDirectivesFor(const ConvertOptions& c, const SavedRequest& saved) {
    if (gave(c, "--db")) return true;
    if (gave(c, "--byte")) return false;
    return saved.request.directives == ByteDirectives::db;
}

void applyConvertOptions(ConversionRequest& request, const ConvertOptions& c,
                         const SongSurvey& survey) {
    for (std::size_t i = 0; i < kConversionSettingCount; ++i) {
        const ConversionSetting& setting = kConversionSettings[i];
        // The step is left out here because it can be judged only against the survey; it is set at
        // the end.
        if (c.numbers[i] && setting.key != "step") {
            setting.set(request, parseInteger(*c.numbers[i]));
        }
        for (std::size_t j = 0; j < 2; ++j) {
            if (c.switches[i][j]) setting.set(request, setting.options[j].value);
        }
    }
    // A switch left alone keeps what the settings file gave. Leaving out the
    // drums ends "only the drums", and "only the drums" takes them in.
    if (leavesOutEveryNote(request.drums, request.drumsOnly)) {
        // The two switches exclude each other on the command line, so the clash comes from a saved
        // setting. With \"only the drums\" saved, --no-drums clears drumsOnly; in the other cases
        // drums is turned back on and drumsOnly stays.
        if (gave(c, "--no-drums")) {
            request.drumsOnly = false;
        } else {
            request.drums = true;
        }
    }
    // A typed step is checked against the song, a step the request already carries is kept, and
    // openingStep fills in when there is neither.
    if (const std::optional<std::string>& step = givenNumber(c, "step")) {
        request.step = offeredStep(survey, parseInteger(*step));
    } else if (!request.step) {
        request.step = openingStep(survey.division, survey.tempoMicros);
    }
}

void warnAboutVoiceLines(const InstrumentEdit& edit, std::ostream& err) {
    // Other kinds are ignored, so a caller can pass every edit without sorting them first.
    if (edit.kind != InstrumentEdit::Kind::Voices) return;
    for (const std::string& text : voicesWarnings(edit.instrument, splitCommas(edit.value))) {
        err << warning(text) << '\n';
    }
}

void applyInstrumentEdit(ConversionRequest& request, const InstrumentEdit& edit,
                         const StartFiles& start, const TemplateLibrary& templates) {
    // The index is used unchecked; edits made by instrumentEdits have already had theirs checked.
    InstrumentRequest& instrument = request.instruments[static_cast<std::size_t>(edit.instrument)];
    switch (edit.kind) {
        case InstrumentEdit::Kind::Voices:
            instrument.lines = editorVoiceLines(splitCommas(edit.value));
            // The lines no longer come from a template, so the name must not stay beside them.
            instrument.templateName.clear();
            break;
        case InstrumentEdit::Kind::Off:
        case InstrumentEdit::Kind::On:
            // Changes nothing but the use flag, so the voice lines survive being switched off and
            // on again.
            instrument.use = edit.kind == InstrumentEdit::Kind::On;
            break;
        case InstrumentEdit::Kind::Template: {
            const auto& names = start.templateNames;
            // Looked up in the names read at start-up, before the instrument is touched, so an
            // unknown name leaves the request as it was.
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
