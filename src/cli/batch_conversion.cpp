#include "batch_conversion.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "base/command_files.h"
#include "base/errors.h"
#include "base/ordered_jobs.h"
#include "base/translation.h"
#include "command_steps.h"
#include "number_options.h"
#include "settings/program_files.h"
#include "song_guard.h"
#include "song_settings_file.h"
#include "start_files.h"

namespace chirpomat::cli {
namespace {

namespace fs = std::filesystem;

// A song as the batch's messages name it: as it was given.
std::string shownSong(const std::string& song) { return escapeUnprintable(song); }

// The folder is made when missing, but not its parents: a mistyped path
// fails instead of growing a tree of folders somewhere unexpected.
void makeOutDir(const fs::path& dir) {
    const std::string label = optionLabel("--out-dir", dir);
    std::error_code error;
    if (fs::is_directory(dir, error)) return;
    if (fs::exists(fs::symlink_status(dir, error))) {
        throw Error(trFormat("{}: is not a folder", {label}));
    }
    checkOutputPlace(label, dir);
    if (!fs::create_directory(dir, error) && error) {
        throw IoError::fromErrno(error.value(), dir);
    }
}

// The song and the files the batch writes for it. The outputs are named as
// files no option named, since the song's name chose them.
std::vector<CommandFile> batchCommandFiles(const SongFiles& f) {
    std::vector<CommandFile> files{{songLabel(f.song), f.song, false}};
    for (const auto* output : {&f.output, &f.report, &f.picture}) {
        if (*output) files.push_back({outputLabel(**output), **output, true});
    }
    if (const auto settings = settingsFileFor(f.song, f.settings)) {
        files.push_back(settingsCommandFile(*settings, f.settings, true));
    }
    return files;
}

// What every song would otherwise check for itself, checked once so that a
// fault the songs share is told once: the templates the options load. The
// budget set.txt keeps is checked by each song, as its settings file may give
// its own.
bool sharedStartFits(const SongStart& shared, std::ostream& err) {
    return attempt(
        [&] {
            ConversionRequest scratch;
            for (const InstrumentEdit& edit : shared.edits) {
                applyInstrumentEdit(scratch, edit, shared.start, shared.templates);
            }
        },
        reasonAlone, err);
}

// What one song of the batch printed, kept until its turn comes.
struct SongOutcome {
    std::string out;
    std::string err;
    bool converted = false;
};

SongOutcome convertOne(const ConvertOptions& options, const SongFiles& files,
                       const SongStart& shared) {
    std::ostringstream out;
    std::ostringstream err;
    bool converted = false;
    // A step one song does not offer fails that song alone.
    attempt(
        [&] {
            // Checked before the song is read, as a song converted alone does.
            const std::vector<CommandFile> songFiles = batchCommandFiles(files);
            refuseSongOutputs(songFiles);
            for (const CommandFile& file : songFiles) {
                if (file.written) checkOutputPlace(file.label, file.path);
            }
            converted = convertBatchSong(options, files, shared, out, err) == kExitOk;
        },
        reasonAlone, err);
    return {out.str(), err.str(), converted};
}

// Every line of `text` headed by the song it is about.
std::string headedLines(const std::string& song, const std::string& text) {
    std::string headed;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        headed += trFormat("{}: {}", {song, line});
        headed += '\n';
    }
    return headed;
}

// One line on the terminal, rewritten in place as songs finish; gone again
// before anything else is printed, so it never splits another line.
class BatchProgress {
public:
    BatchProgress(std::ostream& err, bool shown, std::size_t total)
        : err_(err), shown_(shown), total_(total) {}
    ~BatchProgress() { clear(); }
    BatchProgress(const BatchProgress&) = delete;
    BatchProgress& operator=(const BatchProgress&) = delete;

    // Before any song is converted, while no two songs are let share a file.
    void checkingFiles() {
        if (!shown_) return;
        err_ << "\r\x1b[K"
             << trPlural("checking the files of {} song", "checking the files of {} songs",
                         static_cast<std::int64_t>(total_), {std::to_string(total_)})
             << std::flush;
        onScreen_ = true;
    }
    void finished(const std::string& song) {
        ++finished_;
        last_ = song;
        show();
    }
    void show() {
        if (!shown_ || finished_ == 0) return;
        err_ << "\r\x1b[K"
             << trFormat("finished {}/{}: {}",
                         {std::to_string(finished_), std::to_string(total_), last_})
             << std::flush;
        onScreen_ = true;
    }
    void clear() {
        if (!onScreen_) return;
        err_ << "\r\x1b[K" << std::flush;
        onScreen_ = false;
    }

private:
    std::ostream& err_;
    const bool shown_;
    const std::size_t total_;  // songs in the batch
    std::size_t finished_ = 0;
    std::string last_;
    bool onScreen_ = false;
};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

}  // namespace

unsigned processorCount() { return std::max(1U, std::thread::hardware_concurrency()); }

CLI::Validator jobCount() {
    constexpr std::int64_t kMostJobs = 1024;
    return wholeNumberFrom(
        1, kMostJobs,
        trFormat("expected a whole number from {} to {}", {"1", std::to_string(kMostJobs)}));
}

void addBatchOptions(CLI::App& command, BatchOptions& options) {
    command
        .add_option("--out-dir", options.outDir,
                    tr("convert each song to DIR/NAME.asm, its report to DIR/NAME.json and its "
                       "picture to DIR/NAME.png when --report and --picture are given without "
                       "FILE; DIR is made if it is missing"))
        ->type_name("DIR");
    options.jobs = processorCount();
    command
        .add_option("--jobs", options.jobs,
                    tr("how many songs to convert at once (default: one for each processor)"))
        ->type_name("N")
        ->transform(jobCount());
}

bool isBatch(std::size_t songs, const BatchOptions& options) {
    return songs > 1 || options.outDir.has_value();
}

std::vector<SongFiles> batchSongFiles(const std::vector<std::string>& songs, const SongFiles& asked,
                                      const BatchOptions& options) {
    if (asked.output) {
        throw UsageError(
            tr("-o cannot go with --out-dir or several songs: each song is then written to "
               "DIR/NAME.asm"));
    }
    if (!options.outDir) {
        throw UsageError(
            tr("several songs are converted with --out-dir DIR, each to DIR/NAME.asm"));
    }
    if (asked.report && !asked.report->empty()) {
        throw UsageError(
            tr("with --out-dir, --report takes no FILE: each song's report goes to "
               "DIR/NAME.json"));
    }
    if (asked.picture && !asked.picture->empty()) {
        throw UsageError(
            tr("with --out-dir, --picture takes no FILE: each song's picture goes to "
               "DIR/NAME.png"));
    }
    if (asked.settings.named && songs.size() > 1) {
        throw UsageError(
            tr("--settings names one file, so it cannot go with several songs: each song reads "
               "and saves its own settings beside it"));
    }
    const fs::path dir = *options.outDir;
    std::vector<SongFiles> files;
    std::map<std::string, std::string> songOfName;
    for (const std::string& song : songs) {
        const std::string name = fs::path(song).stem().string();
        const auto [taken, fresh] = songOfName.emplace(name, song);
        const fs::path output = dir / (name + ".asm");
        if (!fresh) {
            throw UsageError(trFormat(
                "{} and {} would both be written to {}",
                {songLabel(taken->second), songLabel(song), escapeUnprintable(output.string())}));
        }
        SongFiles f;
        f.song = song;
        f.output = output.string();
        f.settings = asked.settings;
        if (asked.report) f.report = (dir / (name + ".json")).string();
        if (asked.picture) f.picture = (dir / (name + ".png")).string();
        files.push_back(std::move(f));
    }
    return files;
}

void refuseUnnamedOutputs(const SongFiles& asked) {
    if (asked.report && asked.report->empty()) {
        throw UsageError(tr("--report needs a FILE unless --out-dir is given"));
    }
    if (asked.picture && asked.picture->empty()) {
        throw UsageError(tr("--picture needs a FILE unless --out-dir is given"));
    }
}

int runBatch(const ConvertOptions& options, const std::vector<std::string>& songs,
             const SongFiles& asked, const BatchOptions& batch, std::ostream& out,
             std::ostream& err, bool showProgress) {
    const std::vector<InstrumentEdit> edits = instrumentEdits(options);
    const std::vector<SongFiles> files = batchSongFiles(songs, asked, batch);
    BatchProgress progress(err, showProgress, files.size());
    progress.checkingFiles();
    std::vector<CommandFile> all;
    for (const SongFiles& f : files) {
        const std::vector<CommandFile> songFiles = batchCommandFiles(f);
        all.insert(all.end(), songFiles.begin(), songFiles.end());
    }
    refuseSharedFiles(withStartFiles(std::move(all), true));
    progress.clear();
    if (!attempt([&] { makeOutDir(*batch.outDir); }, reasonAlone, err)) return kExitFailed;

    const TemplateLibrary templates(kTemplatesFile);
    const StartFiles start = readStartFiles(templates, err);
    for (const InstrumentEdit& edit : edits) warnAboutVoiceLines(edit, err);
    const SongStart shared{templates, start, edits, false};
    if (!sharedStartFits(shared, err)) return kExitFailed;

    std::vector<SongOutcome> outcomes(files.size());
    std::vector<std::string> failed;
    bool printedAny = false;
    runOrderedJobs(files.size(), batch.jobs,
                   [&](std::size_t i) { outcomes[i] = convertOne(options, files[i], shared); },
                   {.ended = [&](std::size_t i) { progress.finished(shownSong(files[i].song)); },
                    .inOrder =
                        [&](std::size_t i) {
                            SongOutcome outcome = std::move(outcomes[i]);
                            const std::string song = shownSong(files[i].song);
                            progress.clear();
                            err << headedLines(song, outcome.err);
                            if (!outcome.out.empty()) {
                                if (printedAny) out << '\n';
                                out << trFormat("{}:", {song}) << '\n' << outcome.out << std::flush;
                                printedAny = true;
                            }
                            if (!outcome.converted) failed.push_back(song);
                            progress.show();
                        }});
    progress.clear();
    if (failed.empty()) {
        // Once for the whole batch, as set.txt and the options leave them:
        // the songs' own settings files may each give another. A batch that
        // failed leaves it as it was, as a song that failed does.
        const SavedRequest fromStart = savedRequest(start, std::nullopt, true);
        saveStartSettings(
            Settings{budgetTextFor(options, fromStart), dbDirectivesFor(options, fromStart)}, err);
        return kExitOk;
    }
    err << trPlural("{} song not converted: {}", "{} songs not converted: {}",
                    static_cast<std::int64_t>(failed.size()),
                    {std::to_string(failed.size()), joined(failed)})
        << '\n';
    return kExitFailed;
}

}  // namespace chirpomat::cli
