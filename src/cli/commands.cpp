#include "commands.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>

#include "app/application.h"
#include "app/merge_command.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/translation.h"
#include "cli_prompts.h"
#include "picture/picture_file.h"
#include "render_command.h"
#include "report/loss_report.h"
#include "voices_warnings.h"

namespace chirpomat::cli {
namespace {

constexpr std::array<std::string_view, 4> kCommandNames = {"open", "convert", "merge", "render"};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a usage error prints: CLI11's own layout, with its pointer to --help
// taken from the catalogue, so that it is translated like ours.
std::string usageMessage(std::string_view what) {
    return std::string(what) + '\n' + tr("Run with --help for more information.") + '\n';
}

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

// Says what stopped a step, and where: the label is one pattern around the
// reason, so a translation may put the reason wherever its language wants.
using FailureLabel = std::function<std::string(std::string_view reason)>;

std::string reasonAlone(std::string_view reason) { return std::string(reason); }

std::string warning(std::string_view reason) { return trFormat("warning: {}", {reason}); }

// Runs `step`; what stops it goes to `err` as `label` tells. Returns whether
// the step went through.
bool attempt(const std::function<void()>& step, const FailureLabel& label, std::ostream& err) {
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        err << label(tr("Out of memory")) << '\n';
    } catch (const std::exception& e) {
        err << label(toTerminalLines(e.what())) << '\n';
    }
    return false;
}

// Start-up reads set.txt and templates.txt. One that cannot be read leaves
// the defaults in place and the command goes on, so it only earns a warning.
void startUp(Application& app, std::ostream& err) {
    attempt([&] { app.startUp(); }, warning, err);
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

// The numbers stay text, as the edit boxes hold them; each has been checked to
// be an integer.
struct ConvertOptions {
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
};

// One instrument edit, kept in command-line order: later edits of the same
// instrument see what earlier ones stored.
struct InstrumentEdit {
    enum class Kind { Voices, Off, On, Template } kind;
    int instrument;
    std::string value;
};

void printRows(const Application& app, std::ostream& out) {
    const auto& rows = app.controls().instrumentRows.items;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out << static_cast<int>(app.listedInstruments()[i]) << '\t' << rows[i] << '\n';
    }
}

void applyEdit(Application& app, const InstrumentEdit& edit) {
    app.editInstrument(edit.instrument);
    Controls& c = app.controls();
    switch (edit.kind) {
        case InstrumentEdit::Kind::Voices:
            c.voiceLinesText = splitCommas(edit.value);
            break;
        case InstrumentEdit::Kind::Off:
        case InstrumentEdit::Kind::On:
            c.useInstrument = edit.kind == InstrumentEdit::Kind::On;
            break;
        case InstrumentEdit::Kind::Template: {
            const auto& names = c.templateChoice.items;
            const auto it = std::find(names.begin(), names.end(), edit.value);
            if (it == names.end()) {
                throw Error(trFormat("Шаблон \"{}\" не найден в {}", {edit.value, kTemplatesFile}));
            }
            c.templateChoice.select(static_cast<int>(it - names.begin()));
            app.loadTemplate();
            break;
        }
    }
    app.storeEditedInstrument();
}

void chooseStep(Application& app, int step) {
    ComboBox& box = app.controls().stepChoice;
    const auto wanted = std::to_string(step);
    const auto it = std::find(box.items.begin(), box.items.end(), wanted);
    if (it == box.items.end()) {
        std::string offered;
        for (const auto& item : box.items) offered += (offered.empty() ? "" : " ") + item;
        throw UsageError(
            trFormat("--step {} is not offered for this song; steps: {}", {wanted, offered}));
    }
    box.select(static_cast<int>(it - box.items.begin()));
    app.showStepSpeed();
}

// Runs one handler; on failure its error has already gone to standard error.
bool run(Application& app, void (Application::*handler)()) {
    return app.dispatch([&] { (app.*handler)(); });
}

int runOpen(const std::string& song, std::ostream& out, std::ostream& err) {
    CliPrompts prompts(song, err);
    SilentMidiOut midiOut;
    Application app(prompts, midiOut);
    startUp(app, err);
    if (!run(app, &Application::openSong)) return kExitFailed;
    std::ostringstream result;
    printRows(app, result);
    result << "steps:";
    for (const auto& item : app.controls().stepChoice.items) result << ' ' << item;
    result << "\nstep: " << app.controls().stepChoice.text << '\n'
           << app.controls().speedText << '\n';
    out << result.str();
    return kExitOk;
}

// The summary line whenever notes were lost, and the JSON report when asked
// for. Returns false when the report could not be written.
bool reportLosses(const Application& app, const std::optional<std::string>& reportPath,
                  std::ostream& err) {
    const LossRecord& losses = *app.lastLosses();
    if (const std::string line = lossSummaryLine(losses); !line.empty()) {
        err << warning(line) << '\n';
    }
    if (!reportPath) return true;
    const LossReportHeader header{app.songPath(), app.state().pass.step,
                                  app.state().pass.rowsPerBar, *app.lastConversion()};
    return attempt([&] { writeFileAtomically(*reportPath, lossReportJson(header, losses)); },
                   [&](std::string_view reason) {
                       return trFormat("{}: {}", {optionLabel("--report", *reportPath), reason});
                   },
                   err);
}

// The files convert writes, as its messages name them.
std::vector<CommandFile> convertOutputs(const ConvertOptions& o) {
    std::vector<CommandFile> files;
    if (o.output) {
        files.push_back({optionLabel("-o", *o.output), *o.output, true});
    } else {
        files.push_back({outputLabel(kOutputFile), kOutputFile, true});
    }
    if (o.report) files.push_back({optionLabel("--report", *o.report), *o.report, true});
    if (o.picture) files.push_back({optionLabel("--picture", *o.picture), *o.picture, true});
    return files;
}

int runConvert(const std::string& song, const ConvertOptions& o,
               const std::vector<InstrumentEdit>& edits, std::ostream& out, std::ostream& err) {
    const std::vector<CommandFile> outputs = convertOutputs(o);
    std::vector<CommandFile> files{{songLabel(song), song, false}};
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
    CliPrompts prompts(song, err);
    SilentMidiOut midiOut;
    Application app(prompts, midiOut);
    if (o.output) app.setOutputFile(*o.output);
    // Saving set.txt only spares retyping the budget next time; a folder the
    // person may not write in must not cost the conversion.
    app.setSettingsWarning([&](std::string_view reason) {
        err << warning(trFormat("{} was not saved: {}", {kSettingsFile, toTerminalLines(reason)}))
            << '\n';
    });
    startUp(app, err);
    Controls& c = app.controls();
    if (o.budget) {
        c.budgetText = *o.budget;
    } else if (!app.dispatch([&] { checkSavedBudget(c.budgetText); })) {
        return kExitFailed;
    }
    if (o.db) c.byteDirectives = ByteDirectives::db;
    if (o.byteWord) c.byteDirectives = ByteDirectives::dotByte;
    if (o.startBar) c.startBarText = *o.startBar;

    if (!run(app, &Application::openSong)) return kExitFailed;
    if (o.noDrums) c.drums = false;
    c.drumsOnly = o.drumsOnly;
    c.takeover = o.takeover;
    if (o.offset) c.offsetPercent = parseInteger(*o.offset);
    if (o.transpose) c.transposeText = *o.transpose;
    if (o.step) chooseStep(app, parseInteger(*o.step));
    for (const InstrumentEdit& edit : edits) {
        if (edit.kind == InstrumentEdit::Kind::Voices) {
            for (const std::string& text :
                 voicesWarnings(edit.instrument, splitCommas(edit.value))) {
                err << warning(text) << '\n';
            }
        }
        if (!app.dispatch([&] { applyEdit(app, edit); })) return kExitFailed;
    }
    // A picture type it cannot write is refused before the song is converted.
    if (o.picture && !attempt([&] { pictureFileTypeOf(*o.picture); }, reasonAlone, err)) {
        return kExitFailed;
    }
    if (!run(app, &Application::convert)) return kExitFailed;
    if (!reportLosses(app, o.report, err)) return kExitFailed;
    if (o.picture &&
        !attempt([&] { writePictureFile(*o.picture, SongPicture(*app.lastPicture())); },
                 [&](std::string_view reason) {
                     return trFormat("{}: {}", {optionLabel("--picture", *o.picture), reason});
                 },
                 err)) {
        return kExitFailed;
    }

    std::ostringstream result;
    printRows(app, result);
    if (auto message = prompts.takeLastMessage()) result << toTerminalLines(*message) << '\n';
    out << result.str();
    return kExitOk;
}

int runMerge(const std::string& song, const std::string& merged, std::ostream& err) {
    refuseSharedFiles(withStartFiles(
        {{songLabel(song), song, false}, {optionLabel("OUT", merged), merged, true}}, false));
    const bool merges = attempt(
        [&] {
            checkOutputPlace(optionLabel("OUT", merged), merged);
            mergeSongFile(song, merged);
        },
        reasonAlone, err);
    return merges ? kExitOk : kExitFailed;
}

}  // namespace

int usageFailure(std::string_view what, std::ostream& err) {
    err << usageMessage(what);
    return kExitUsage;
}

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
    cli.require_subcommand(1);

    std::string song;
    auto* open = cli.add_subcommand("open", tr("List the instruments and steps of a song"));
    open->add_option("SONG", song, tr("MIDI file"))->required();

    ConvertOptions o;
    auto* convert =
        cli.add_subcommand("convert", tr("Convert a song to music.asm, or to the file -o names"));
    convert->add_option("SONG", song, tr("MIDI file"))->required();
    convert
        ->add_option("-o,--output", o.output,
                     tr("write the assembler file to FILE instead of music.asm; its folder must "
                        "exist"))
        ->type_name("FILE");
    const auto integerOption = [&](const std::string& name, std::optional<std::string>& value,
                                   const std::string& help) {
        return convert->add_option(name, value, help)->type_name("INT")->check(decimalInteger());
    };
    integerOption("--step", o.step, tr("ticks per row (one of the steps the song offers)"));
    integerOption("--transpose", o.transpose, tr("transposition (default 0)"));
    integerOption("--budget", o.budget, tr("memory available in bytes"));
    auto* db = convert->add_flag("--db", o.db, tr("db/dw directives"));
    convert->add_flag("--byte", o.byteWord, tr(".byte/.word directives"))->excludes(db);
    integerOption("--start-bar", o.startBar, tr("bars to drop at the start"))->check(barsToDrop());
    integerOption("--offset", o.offset, tr("sampling offset 0-99, percent of a step"))
        ->check(CLI::Range(0, 99).description(""));
    auto* noDrums = convert->add_flag("--no-drums", o.noDrums, tr("leave out the drum channel"));
    // Together they would leave out every note.
    convert->add_flag("--drums-only", o.drumsOnly, tr("convert only the drum channel"))
        ->excludes(noDrums);
    convert->add_flag("--takeover", o.takeover,
                      tr("take over a busy voice when all 16 are in use"));
    convert
        ->add_option("--report", o.report,
                     tr("write the notes the conversion lost, and why, to FILE as JSON"))
        ->type_name("FILE");
    convert
        ->add_option("--picture", o.picture,
                     tr("draw the converted song beside the song's own notes to FILE "
                        "(.png, .svg or .pdf)"))
        ->type_name("FILE");
    std::vector<std::string> voices, offs, ons, templates;
    auto* voicesOpt =
        convert->add_option("--voices", voices, tr("I=L1,L2,...: voice lines of instrument I"));
    auto* offOpt = convert->add_option("--off", offs, tr("I: do not convert instrument I"));
    auto* onOpt = convert->add_option("--on", ons, tr("I: convert instrument I"));
    auto* templateOpt = convert->add_option("--template", templates,
                                            tr("I=NAME: load template NAME into instrument I"));

    std::string merged;
    auto* merge = cli.add_subcommand(
        "merge",
        tr("Merge the tracks of a format-1 song into OUT, the format-0 song convert reads"));
    merge->add_option("SONG", song, tr("format-1 MIDI file"))->required();
    merge->add_option("OUT", merged, tr("MIDI file to write"))->required();

    RenderRequest renderRequest;
    auto* render = addRenderCommand(cli, renderRequest);

    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return cli.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        cli.exit(e, out, err);
        return kExitUsage;
    }

    try {
        if (*open) return runOpen(song, out, err);
        if (*merge) return runMerge(song, merged, err);
        if (*render) return runRender(renderRequest, out, err, ::isatty(STDERR_FILENO) == 1);

        // Instrument edits in the order they were given.
        std::vector<InstrumentEdit> edits;
        std::size_t vi = 0, offi = 0, oni = 0, ti = 0;
        for (const CLI::Option* opt : convert->parse_order()) {
            if (opt == voicesOpt) {
                auto [i, lines] = instrumentAssignment(voices[vi++], "--voices");
                edits.push_back({InstrumentEdit::Kind::Voices, i, lines});
            } else if (opt == offOpt) {
                edits.push_back(
                    {InstrumentEdit::Kind::Off, instrumentIndex(offs[offi++], "--off"), {}});
            } else if (opt == onOpt) {
                edits.push_back(
                    {InstrumentEdit::Kind::On, instrumentIndex(ons[oni++], "--on"), {}});
            } else if (opt == templateOpt) {
                auto [i, name] = instrumentAssignment(templates[ti++], "--template");
                edits.push_back({InstrumentEdit::Kind::Template, i, name});
            }
        }
        return runConvert(song, o, edits, out, err);
    } catch (const UsageError& e) {
        return usageFailure(e.what(), err);
    } catch (const SameFileError& e) {
        return usageFailure(e.what(), err);
    }
}

}  // namespace chirpomat::cli
