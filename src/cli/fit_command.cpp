/*
 * Searches for the settings that keep the most of a song within a memory budget, and shows the
 * ranking with a convert command for each candidate listed. The run first refuses clashing files,
 * then reads the start files and the song, lays the saved settings and the given budget into one
 * request, and passes that to fitSong. The ranking is printed, and after that the JSON report and
 * the song's settings file are written as one set. The table and the report build their commands
 * with the same function, so they agree. The option functions check values during parsing, and the
 * run relies on that.
 */
#include "fit_command.h"

#include <algorithm>
#include <array>
#include <limits>
#include <sstream>
#include <vector>

#include "base/command_files.h"
#include "base/errors.h"
#include "base/output_set.h"
#include "base/translation.h"
#include "base/utf8.h"
#include "batch_conversion.h"
#include "cli_prompts.h"
#include "command_steps.h"
#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "fit/fit_report.h"
#include "fit/fit_text.h"
#include "instruments/template_library.h"
#include "instruments/voice_line.h"
#include "midi/midi_file.h"
#include "number_options.h"
#include "settings/program_files.h"
#include "settings/song_settings.h"
#include "song_guard.h"
#include "start_files.h"

namespace chirpomat::cli {
namespace {

// `word` as a POSIX shell reads it back: as it is when it holds nothing the
// shell would take apart, else in single quotes.
std::string shellWord(std::string_view word) {
    // An empty word is not plain, as it would vanish from the command unless quoted. Characters
    // outside the list, such as spaces and non-ASCII letters, lead to quotes too.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789_-+=.,/:@%") == std::string_view::npos;
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'') {
            // A single quote cannot stand inside single quotes, so the quoted part is closed, an
            // escaped quote added and a new part opened: it's becomes 'it'\\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Writes the form --voices reads back: instrument 5 with two lines gives \"5=\", the first line, a
// comma and the second line. With no lines it is just \"5=\".
std::string voicesValue(int instrument, const InstrumentRequest& request) {
    std::string value = std::to_string(instrument) + '=';
    for (std::size_t i = 0; i < request.lines.size(); ++i) {
        if (i > 0) value += ',';
        value += formatVoiceLine(request.lines[i]);
    }
    return value;
}

// Shows how far the search got, on one line that each report rewrites.
class SearchProgress {
public:
    // Keeps a reference to the stream, which must outlive this object.
    SearchProgress(std::ostream& err, bool shown) : err_(err), shown_(shown) {}
    ~SearchProgress() {
        // Ends the rewritten line, so that whatever is printed next starts on a fresh one. Nothing
        // is written if no progress was drawn.
        if (drawn_) err_ << '\n' << std::flush;
    }
    // A copy would carry `drawn_` along and end the line a second time, so callers pass the object
    // by reference.
    SearchProgress(const SearchProgress&) = delete;
    SearchProgress& operator=(const SearchProgress&) = delete;

    void operator()(std::size_t done, std::size_t planned) {
        if (!shown_) return;
        // The carriage return goes back to the start of the line so that the new count covers the
        // old one, and the flush is needed as no newline follows.
        err_ << '\r'
             << trFormat("подобрано {} из {}", {std::to_string(done), std::to_string(planned)})
             << std::flush;
        drawn_ = true;
    }

private:
    std::ostream& err_;
    bool shown_;
    bool drawn_ = false;
};

// Characters `text` shows as, counting a byte that is not UTF-8 as one.
std::size_t shownWidth(std::string_view text) {
    std::size_t width = 0;
    while (!text.empty()) {
        // Steps at least one byte, since a length of 0 would never shorten the text and the loop
        // would not end. In UTF-8 the head \"байты\" is ten bytes but counts as five.
        text.remove_prefix(std::max<std::size_t>(utf8SequenceLength(text), 1));
        ++width;
    }
    return width;
}

// `text` and spaces after it up to `width` characters, and one more to part
// it from the next column.
std::string column(std::string_view text, std::size_t width) {
    std::string padded(text);
    // The comparison comes before the subtraction because the sizes are unsigned: a text wider
    // than the column would otherwise ask for a huge padding. \"нет\" in a column of 6 gets three
    // spaces here and one more below.
    padded.append(width > shownWidth(text) ? width - shownWidth(text) : 0, ' ');
    return padded + ' ';
}

// The table's heads and a candidate's cells, in one order.
constexpr std::size_t kColumns = 7;
using Row = std::array<std::string, kColumns>;

// The cells must stay in the order of the heads in printTable, as the two are matched by position
// alone. `rank` is printed as given, and the caller counts from 1.
Row candidateRow(std::size_t rank, const FitCandidate& candidate, const FitRanking& ranking) {
    const FitOutcome& o = candidate.outcome;
    return {
        std::to_string(rank),    o.fits ? tr("да") : tr("нет"),    std::to_string(o.bars),
        std::to_string(o.bytes), fitSpeedText(candidate, ranking), std::to_string(o.weightedLoss),
        fitLossText(o)};
}

// Which speeds were searched, against how long the song plays.
std::string speedBandText(const FitRanking& ranking) {
    const std::string songTime = minutesText(fileSeconds(ranking.timing));
    // No band means that the speed was not limited, so there are no percentages to print.
    if (!ranking.speeds) return trFormat("Скорость любая; песня звучит {}.", {songTime});
    return trFormat("Скорость от {}% до {}% от песни, что звучит {}.",
                    {std::to_string(ranking.speeds->slowest),
                     std::to_string(ranking.speeds->fastest), songTime});
}

// "MIN-MAX" as a band of speeds, or none when it is not one fit can search.
std::optional<SpeedBand> speedBandFrom(std::string_view text) {
    // Splits at the first dash: \"80-125\" gives 80 and 125. A text without a dash, a part that is
    // no whole number and a band that isValidSpeedBand refuses give none.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::optional<std::int64_t> slowest = wholeNumber(text.substr(0, dash));
    const std::optional<std::int64_t> fastest = wholeNumber(text.substr(dash + 1));
    if (!slowest || !fastest) return std::nullopt;
    const SpeedBand band{.slowest = *slowest, .fastest = *fastest};
    if (!isValidSpeedBand(band)) return std::nullopt;
    return band;
}

// Prints a summary, the heads and then three lines for each candidate shown: its row, what it
// changes and the command that makes it. The text is built in full before `out` receives it.
void printTable(const FitCommand& c, const FitRanking& ranking, std::ostream& out) {
    std::ostringstream text;
    text << trFormat("Испробовано вариантов: {}, отвергнуто: {}.",
                     {std::to_string(ranking.tried()), std::to_string(ranking.refused)})
         << '\n'
         << trFormat(
                "Потерянный голос мелодии весит {}, удар барабана {}; голоса после обрезки и "
                "ниже диапазона считаются потерянными.",
                {std::to_string(kMelodyLineWeight), std::to_string(kDrumLineWeight)})
         << '\n'
         << speedBandText(ranking) << "\n\n";
    const Row heads = {"#",       tr("влезло"), tr("такты"), tr("байты"), tr("скорость"),
                       tr("вес"), tr("потери")};
    // The ranking may hold fewer candidates than were asked for, and may be empty.
    const std::size_t shown = std::min(c.top, ranking.candidates.size());
    std::vector<Row> rows;
    for (std::size_t i = 0; i < shown; ++i)
        rows.push_back(candidateRow(i + 1, ranking.candidates[i], ranking));
    // Each column is as wide as its widest cell or its head, measured in characters shown, so the
    // rows have to be made before any is printed.
    std::array<std::size_t, kColumns> widths{};
    for (std::size_t k = 0; k < kColumns; ++k) {
        widths[k] = shownWidth(heads[k]);
        for (const Row& row : rows) widths[k] = std::max(widths[k], shownWidth(row[k]));
    }
    const auto printRow = [&](const Row& row) {
        std::string line;
        // Stops before the last column, which is added without padding so that lines do not end in
        // spaces.
        for (std::size_t k = 0; k + 1 < kColumns; ++k) line += column(row[k], widths[k]);
        text << line << row[kColumns - 1] << '\n';
    };
    printRow(heads);
    for (std::size_t i = 0; i < shown; ++i) {
        const FitCandidate& candidate = ranking.candidates[i];
        printRow(rows[i]);
        text << "    " << fitChangesText(candidate, ranking) << '\n'
             << "    " << convertCommandFor(c, candidate) << '\n';
    }
    if (ranking.candidates.empty())
        text << tr("Ни один вариант не удалось конвертировать.") << '\n';
    out << text.str();
}

// The most --budget and --top take.
constexpr std::int64_t kMostBudget = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMostShown = 1000;

}  // namespace

// Binds the options to members of `c`, some through callbacks that hold a reference to it, so `c`
// must stay in place until parsing is done.
CLI::App* addFitCommand(CLI::App& cli, FitCommand& c) {
    auto* fit = cli.add_subcommand(
        "fit", tr("Search the settings that keep the most of SONG within the budget"));
    fit->add_option("SONG", c.song, tr("MIDI file"))->required();
    // The lower bound comes from kLeastBudget while the message says 0, so a change to one needs
    // the other changed too.
    fit->add_option("--budget", c.budget,
                    tr("memory available in bytes (default: the saved budget)"))
        ->type_name("BYTES")
        ->transform(wholeNumberFrom(kLeastBudget, kMostBudget,
                                    trFormat("expected a whole number of bytes from 0 to {}",
                                             {std::to_string(kMostBudget)})));
    // Set before the option is added and replaced only if --jobs is given, which makes it the
    // default.
    c.jobs = processorCount();
    fit->add_option("--jobs", c.jobs,
                    tr("how many conversions to run at once (default: one for each processor)"))
        ->type_name("N")
        ->transform(jobCount());
    fit->add_option("--top", c.top, tr("how many of the best candidates to show (default 5)"))
        ->type_name("N")
        ->transform(wholeNumberFrom(
            1, kMostShown,
            trFormat("expected a whole number from {} to {}", {"1", std::to_string(kMostShown)})));
    // A default-made band supplies the figures for the help text, so the help follows a change to
    // the defaults of SpeedBand.
    const SpeedBand kept;
    const std::string keptText = std::to_string(kept.slowest) + '-' + std::to_string(kept.fastest);
    // The text is parsed twice, first by the check and then by the callback. The check must stay:
    // a malformed band would otherwise store none in `speeds`, which means any speed at all.
    auto* speed =
        fit->add_option_function<std::string>(
               "--speed", [&c](const std::string& text) { c.speeds = speedBandFrom(text); },
               trFormat("search only the steps that play the song at MIN% to MAX% of its own "
                        "speed, as its playing time gives it (default {})",
                        {keptText}))
            ->type_name("MIN-MAX")
            ->check(CLI::Validator(
                [](const std::string& text) -> std::string {
                    if (speedBandFrom(text)) return {};
                    return trFormat(
                        "expected MIN-MAX, two whole percentages from {} to {} with MIN not "
                        "above MAX, e.g. {}",
                        {std::to_string(kSlowestBandSpeed), std::to_string(kFastestBandSpeed),
                         std::to_string(kSlowestKeptSpeed) + '-' +
                             std::to_string(kFastestKeptSpeed)});
                },
                ""));
    // Clears the band, and a search without a band is not limited by speed.
    auto* anySpeed = fit->add_flag_callback(
        "--any-speed", [&c] { c.speeds.reset(); },
        tr("search every step the song offers, however fast or slow it plays the song"));
    anySpeed->excludes(speed);
    // The speed was once let go unless this was given; it is kept by
    // default now, and a script that asks for it still gets it.
    fit->add_flag_callback(
           "--keep-speed", [&c] { c.speeds = SpeedBand{}; },
           trFormat("search only the steps within {}% of the song's speed, as by default",
                    {keptText}))
        ->excludes(speed)
        ->excludes(anySpeed);
    // The pointer is kept so that --no-settings can exclude this option further down.
    auto* apply = fit->add_flag("--apply", c.apply,
                                tr("write the best candidate into the song's settings file"));
    fit->add_option("--report", c.report, tr("write the whole ranking as JSON"))->type_name("FILE");
    // Has to come before --no-settings, which looks up --settings by name.
    addSettingsFileOptions(*fit, c.settings, false);
    // There is then no file to apply the best candidate to.
    fit->add_flag("--no-settings", c.settings.none,
                  tr("search from the defaults and set.txt, reading no settings file"))
        ->excludes(fit->get_option("--settings"))
        ->excludes(apply);
    return fit;
}

// Rebuilds the candidate as options for convert: the same song, settings source and budget as this
// search, followed by the candidate's changes in their stored order.
std::string convertCommandFor(const FitCommand& c, const FitCandidate& candidate) {
    // A song or file whose name starts with '-' would be read as an option:
    // the song then comes last, after "--", and the file joined to its option.
    const bool songLast = c.song.starts_with('-');
    std::string command = "chirpomat convert";
    if (!songLast) command += " " + shellWord(c.song);
    if (const auto& named = c.settings.named) {
        // The joined form is quoted as one word: a file named \"-my set.txt\" gives
        // '--settings=-my set.txt', while \"my.txt\" gives --settings my.txt as two words.
        command += named->starts_with('-') ? " " + shellWord("--settings=" + *named)
                                           : " --settings " + shellWord(*named);
    }
    if (c.settings.none) command += " --no-settings";
    // Written only if given here; otherwise the command leaves the budget to the saved settings,
    // as this search did.
    if (c.budget) command += " --budget " + std::to_string(*c.budget);
    const ConversionRequest& r = candidate.request;
    for (const FitChange& change : candidate.changes) {
        switch (change.kind) {
            case FitChange::Kind::step:
                command += " --step " + std::to_string(change.value);
                break;
            case FitChange::Kind::transposition:
                command += " --transpose " + std::to_string(change.value);
                break;
            case FitChange::Kind::takeover:
                command += change.value != 0 ? " --takeover" : " --no-takeover";
                break;
            case FitChange::Kind::lineShift:
            case FitChange::Kind::voiceLines:
                // Both kinds write the instrument's complete lines from the candidate's request,
                // not the size of a shift, so the result does not depend on the lines convert
                // starts from.
                command +=
                    " --voices " + shellWord(voicesValue(
                                       change.instrument,
                                       r.instruments[static_cast<std::size_t>(change.instrument)]));
                break;
            case FitChange::Kind::instrumentOff:
                command += " --off " + std::to_string(change.instrument);
                break;
            case FitChange::Kind::instrumentOn:
                command += " --on " + std::to_string(change.instrument);
                break;
        }
    }
    // Must stay the last thing added, because whatever follows \"--\" is no longer read as an
    // option.
    if (songLast) command += " -- " + shellWord(c.song);
    return command;
}

// Returns kExitFailed when a file, the song or the search fails. A clash between the named files
// is thrown to the caller instead, as it is a mistake in the command line.
int runFit(const FitCommand& c, std::ostream& out, std::ostream& err, bool showProgress) {
    // None with --no-settings, which --apply does not go with.
    const std::optional<std::filesystem::path> path = settingsFileFor(c.song, c.settings);
    // Lists the files the command touches, with optional ones added only when in use, so that the
    // checks below compare just those.
    std::vector<CommandFile> files = {{songLabel(c.song), c.song, false}};
    if (path) files.push_back(settingsCommandFile(*path, c.settings, c.apply));
    if (c.report) files.push_back({optionLabel("--report", *c.report), *c.report, true});
    refuseSharedFiles(withStartFiles(files, false));
    // Runs inside attempt, unlike the check above, so a refusal here is printed and ends the
    // command as a failure.
    if (!attempt([&] { refuseSongOutputs(files); }, reasonAlone, err)) return kExitFailed;

    CliPrompts prompts(c.song, err);
    const auto showMessage = [&prompts](std::string_view text) { prompts.showMessage(text); };
    const TemplateLibrary templates(kTemplatesFile);
    const StartFiles start = readStartFiles(templates, err);
    // Declared outside the lambda because the table and the output files need these results once
    // the search is over.
    FitRanking ranking;
    SongSurvey survey;
    InstrumentFlags keptWhileAbsent{};  // as the settings file keeps them
    const bool searched = runShowingErrors(prompts, [&] {
        // Tested before the search, which can take long, so that a bad place for the report does
        // not cost the whole run.
        if (c.report) checkOutputPlace(optionLabel("--report", *c.report), *c.report);
        SavedRequest saved = savedRequest(start, path, c.budget.has_value());
        const std::vector<std::uint8_t> song = songInOneTrack(MidiFile::load(c.song));
        survey = surveySong(song, showMessage);
        // Without a single step to offer there is nothing to search, so this stops before fitSong.
        if (offeredSteps(survey.division).empty()) throw ConvertError("");
        // With --no-settings there is no file whose request could be fitted to the song, and
        // keptWhileAbsent keeps its initial flags.
        if (path) {
            fitSavedRequestToSong(saved, *path, survey, false, err);
            keptWhileAbsent = saved.keptWhileAbsent;
        }
        ConversionRequest request = saved.request;
        // Comes after the saved request has been taken over, so the budget on the command line
        // wins.
        if (c.budget) request.budget = *c.budget;
        // Lives inside the lambda so that it is destroyed, and its line ended, before the table or
        // an error message is printed. fitSong gets it through std::ref because it cannot be
        // copied.
        SearchProgress progress(err, showProgress);
        ranking = fitSong(song, request,
                          FitOptions{.jobs = c.jobs,
                                     .speeds = c.speeds,
                                     .top = c.top,
                                     .stop = nullptr,
                                     .progress = std::ref(progress)});
    });
    if (!searched) return kExitFailed;
    // Printed before any file is written, so the ranking is still shown when writing fails.
    printTable(c, ranking, out);

    const auto commandFor = [&c](const FitCandidate& candidate) {
        return convertCommandFor(c, candidate);
    };
    // The report and the settings file appear together or not at all.
    const bool written = attempt(
        [&] {
            // Texts are only gathered by add; commit comes last, so an error while one of them is
            // built leaves the other file unwritten too.
            OutputSet outputs;
            if (c.report) {
                outputs.add(*c.report, fitRankingJson(c.song, ranking, commandFor),
                            optionLabel("--report", *c.report));
            }
            // Needs a wish to apply, a file to write and a candidate. The first candidate is the
            // one the table ranks as 1.
            if (c.apply && path && !ranking.candidates.empty()) {
                // The flags read from the settings file are handed back with the new request, so
                // that they are not lost when the file is rewritten.
                outputs.add(*path, songSettingsText(ranking.candidates.front().request,
                                                    survey.notes, keptWhileAbsent));
            }
            outputs.commit();
        },
        reasonAlone, err);
    return written ? kExitOk : kExitFailed;
}

}  // namespace chirpomat::cli
