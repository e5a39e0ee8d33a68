#include "watch_command.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_file.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/translation.h"
#include "command_steps.h"
#include "conversion/assembler_output.h"
#include "conversion/conversion_display.h"
#include "picture/picture_file.h"
#include "report/loss_report.h"
#include "settings/program_files.h"
#include "song/asm_reader.h"
#include "song_guard.h"
#include "song_settings_file.h"
#include "watch/file_watcher.h"

namespace chirpomat::cli {
namespace {

namespace fs = std::filesystem;

// A song that fails to convert just after a save may still be being written
// by a program that pauses longer than the settle time between its writes.
// It is tried again after each kUnreadableRetry, as the window does, and
// only an error that stays through kUnreadablePatience is told.
constexpr int kRetries = static_cast<int>(kUnreadablePatience / kUnreadableRetry);

// The files watch writes, as its messages name them; the settings file
// beside the song aside, as convert does not need its folder writable.
std::vector<CommandFile> watchOutputs(const WatchCommand& c,
                                      const std::optional<fs::path>& settingsFile) {
    const SongFiles& f = c.files;
    std::vector<CommandFile> files = convertOutputs(f);
    if (c.render) files.push_back({optionLabel("--render", *c.render), *c.render, true});
    if (settingsFile && f.settings.named) {
        files.push_back(settingsCommandFile(*settingsFile, f.settings, true));
    }
    return files;
}

// What each line is stamped with, so a person sees which save it answers.
std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::array<char, 16> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%H:%M:%S", &local);
    return {text.data(), length};
}

// The report convert prints, on one line, and its summary of the notes lost.
std::string summaryLine(const ConversionResult& result) {
    // Whether everything fitted, with its colon, then the figures.
    const std::string report = conversionReport(result.summary);
    std::string line;
    std::size_t from = 0;
    for (int part = 0; from <= report.size(); ++part) {
        const std::size_t end = std::min(report.find("\r\n", from), report.size());
        if (part > 0) line += part == 1 ? " " : ", ";
        line += report.substr(from, end - from);
        from = end + 2;
    }
    const std::string losses = lossSummaryLine(result.losses);
    return losses.empty() ? line : trFormat("{}; {}", {line, losses});
}

// The file's bytes; none when it cannot be read, as when it is not there.
std::optional<std::string> contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// What one conversion of the song came to.
struct Attempt {
    bool converted = false;
    std::string summary;   // the line for standard output, once converted
    std::string problems;  // what it said on standard error, the losses aside
};

// Renders the converted song as render does with its defaults, beside
// convert's outputs, so that it appears with them or not at all.
void addRender(const fs::path& target, const SongFiles& f, const ConversionResult& result,
               OutputSet& outputs) {
    const std::string label = optionLabel("--render", target);
    AtomicFile& file = outputs.open(target, label);
    try {
        const fs::path assembler = f.output ? fs::path(*f.output) : kOutputFile;
        const ConvertedSong song = readConvertedSong(*result.text, assembler.string());
        SongRenderer renderer(song, RenderSettings{});
        writeSoundFile(file, target, renderer, {});
    } catch (const Error& e) {
        throw Error(trFormat("{}: {}", {label, e.what()}));
    }
}

// Converts as convert does, with convert's report replaced by one line, and
// renders what it wrote when asked.
Attempt convertOnce(const WatchCommand& c) {
    Attempt attempt;
    std::ostringstream report;
    std::ostringstream problems;
    std::string lossWarning;
    const auto render = [&c](const ConversionResult& result, OutputSet& outputs) {
        if (c.render) addRender(*c.render, c.files, result, outputs);
    };
    const int status = convertSongFile(
        c.options, c.files, report, problems,
        [&](const ConversionResult& result) {
            attempt.summary = summaryLine(result);
            const std::string losses = lossSummaryLine(result.losses);
            if (!losses.empty()) lossWarning = warning(losses) + '\n';
        },
        render);
    attempt.converted = status == kExitOk;
    attempt.problems = problems.str();
    // The summary line tells the losses already.
    if (const auto at = attempt.problems.find(lossWarning);
        !lossWarning.empty() && at != std::string::npos) {
        attempt.problems.erase(at, lossWarning.size());
    }
    return attempt;
}

// Follows the song: converts it, and again after every save.
class SongWatch {
public:
    SongWatch(const WatchCommand& c, FileWatcher& watcher, std::optional<fs::path> settingsFile,
              std::ostream& out, std::ostream& err)
        : c_(c), watcher_(watcher), settingsFile_(std::move(settingsFile)), out_(out), err_(err) {}

    // Converts the song, trying again while it may be half written. On the
    // first conversion a malformed command line ends the command as it would
    // end convert; later the song may have changed under the options, so it
    // is one more error and watching goes on.
    void convert(bool first) {
        for (int tries = 0;;) {
            const Attempt attempt = attemptNoting(first);
            if (attempt.converted) {
                tellConverted(attempt);
                return;
            }
            if (tries == kRetries) {
                tellFailed(attempt);
                return;
            }
            const FileWatcher::Change change = watcher_.waitForChange(kUnreadableRetry);
            if (change.outcome == FileWatcher::Outcome::stopped) return;
            // A save meanwhile starts the count again: the song is still moving.
            // What the attempt wrote itself is none.
            const bool saved =
                change.outcome == FileWatcher::Outcome::changed && isSave(change.files);
            tries = saved ? 0 : tries + 1;
        }
    }

    // Whether a change of `files` is a save to convert: the song's, or the
    // settings file's unless it holds what the last conversion read from it
    // or left in it. Converting either again would give the same, and
    // writing the file back is what a watch of the same song with other
    // options would take for a save: two of them would answer each other
    // for ever.
    bool isSave(const std::vector<fs::path>& files) const {
        for (const fs::path& file : files) {
            if (file != settingsFile_) return true;
            const std::optional<std::string> now = contentsOf(file);
            if (now != settingsRead_ && now != settingsLeft_) return true;
        }
        return false;
    }

private:
    // One conversion, noting what it read from the settings file and what it
    // left there, failed or not.
    Attempt attemptNoting(bool first) {
        if (settingsFile_) settingsRead_ = contentsOf(*settingsFile_);
        Attempt attempt = first ? convertOnce(c_) : convertTellingUsage();
        if (settingsFile_) settingsLeft_ = contentsOf(*settingsFile_);
        return attempt;
    }

    Attempt convertTellingUsage() const {
        try {
            return convertOnce(c_);
        } catch (const UsageError& e) {
            return {false, {}, std::string(e.what()) + '\n'};
        } catch (const SameFileError& e) {
            return {false, {}, std::string(e.what()) + '\n'};
        }
    }

    void tellConverted(const Attempt& attempt) {
        out_ << timeOfDay() << ' ' << attempt.summary << std::endl;
        // Warnings that every conversion repeats, as of an option, are told
        // the first time only.
        if (attempt.problems != lastWarnings_) err_ << attempt.problems << std::flush;
        lastWarnings_ = attempt.problems;
    }

    // Each message on a line of its own, as several come together when a
    // full disk refuses every file; each stamped, so none reads as a line
    // of the one before.
    void tellFailed(const Attempt& attempt) {
        const std::string time = timeOfDay();
        std::string_view text = attempt.problems;
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            if (end > 0) err_ << time << ' ' << text.substr(0, end) << '\n';
            text.remove_prefix(std::min(end + 1, text.size()));
        }
        err_ << std::flush;
    }

    const WatchCommand& c_;
    FileWatcher& watcher_;
    std::optional<fs::path> settingsFile_;  // none with --no-settings
    std::ostream& out_;
    std::ostream& err_;
    // The settings file as the last conversion found it and as it left it,
    // whether it succeeded or not; none: not there.
    std::optional<std::string> settingsRead_;
    std::optional<std::string> settingsLeft_;
    std::string lastWarnings_;  // what the last successful conversion said on standard error
};

}  // namespace

CLI::App* addWatchCommand(CLI::App& cli, WatchCommand& c) {
    auto* watch = cli.add_subcommand(
        "watch", tr("Convert a song, then again each time it or its settings file is saved"));
    watch->footer(tr("Each conversion prints one line; Ctrl+C stops watching."));
    watch->add_option("SONG", c.files.song, tr("MIDI file"))->required();
    addSongConversionOptions(*watch, c.options, c.files, false);
    watch
        ->add_option("--render", c.render,
                     tr("render each converted song to OUT as render does (.wav, .flac or .ogg)"))
        ->type_name("OUT");
    return watch;
}

int runWatch(const WatchCommand& c, std::ostream& out, std::ostream& err) {
    const std::optional<fs::path> settingsFile = settingsFileFor(c.files.song, c.files.settings);
    const std::vector<CommandFile> outputs = watchOutputs(c, settingsFile);
    std::vector<CommandFile> files{{songLabel(c.files.song), c.files.song, false}};
    files.insert(files.end(), outputs.begin(), outputs.end());
    if (settingsFile && !c.files.settings.named) {
        files.push_back(settingsCommandFile(*settingsFile, c.files.settings, true));
    }
    refuseSharedFiles(withStartFiles(std::move(files), true));
    // A mistyped output is told at once, not after every save.
    const bool outputsFit = attempt(
        [&] {
            refuseSongOutputs(outputs);
            for (const CommandFile& output : outputs) checkOutputPlace(output.label, output.path);
            if (c.files.picture) pictureFileTypeOf(*c.files.picture);
            if (c.render) refuseUnknownSoundFileType(*c.render);
        },
        reasonAlone, err);
    if (!outputsFit) return kExitFailed;

    // Watching starts before the first conversion, so a save made while it
    // runs is not missed.
    std::vector<fs::path> watched{c.files.song};
    if (settingsFile) watched.push_back(*settingsFile);
    std::optional<FileWatcher> watcher;
    if (!attempt([&] { watcher.emplace(watched); }, reasonAlone, err)) return kExitFailed;
    const std::string song = escapeUnprintable(c.files.song);
    err << (settingsFile ? trFormat("watching {} and {}; Ctrl+C stops",
                                    {song, escapeUnprintable(settingsFile->string())})
                         : trFormat("watching {}; Ctrl+C stops", {song}))
        << std::endl;
    SongWatch following(c, *watcher, settingsFile, out, err);
    following.convert(true);
    for (;;) {
        const FileWatcher::Change change = watcher->waitForChange();
        if (change.outcome == FileWatcher::Outcome::stopped) return kExitOk;
        if (following.isSave(change.files)) following.convert(false);
    }
}

}  // namespace chirpomat::cli
