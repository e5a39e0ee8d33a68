/*
 * Follows an open song when its file changes on disk. songChangedOnDisk compares the file's stamp
 * with songStamp_, reads the file through on trial, and only then lets reopenSong replace the song
 * in the window while keeping the person's instrument and step choices. If Convert was asked for
 * earlier, the same bytes are converted again. Failures end up in the status line, and a file that
 * cannot be read yet makes the caller look again later.
 */
#include "app/song_change.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/application.h"
#include "base/errors.h"
#include "base/save_timing.h"
#include "base/translation.h"
#include "conversion/conversion_display.h"
#include "conversion/song_survey.h"
#include "midi/midi_file.h"

namespace chirpomat {

std::optional<FileStamp> fileStamp(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    constexpr std::int64_t kNanos = 1'000'000'000;
    // Seconds and nanoseconds are joined into one count, so 2 s and 5 ns become 2000000005 and two
    // writes within one second can still differ.
    return FileStamp{static_cast<std::uintmax_t>(info.st_dev),
                     static_cast<std::uintmax_t>(info.st_ino),
                     static_cast<std::uintmax_t>(info.st_size),
                     info.st_mtim.tv_sec * kNanos + info.st_mtim.tv_nsec,
                     info.st_ctim.tv_sec * kNanos + info.st_ctim.tv_nsec};
}

namespace {

// The report's box on one line: its heading, then its figures between commas.
std::string reportOnOneLine(std::string_view report) {
    std::string line;
    std::size_t from = 0;
    // "A\r\nB\r\nC" becomes "A B, C": part 1 follows the heading after a space, later parts follow
    // a comma. The last part has no line break, so its end is the report's size, and from then
    // lands beyond it and ends the loop.
    for (int part = 0; from <= report.size(); ++part) {
        const std::size_t end = std::min(report.find("\r\n", from), report.size());
        if (part == 1) line += ' ';
        if (part > 1) line += ", ";
        line += report.substr(from, end - from);
        from = end + 2;
    }
    return line;
}

std::string withNotes(std::string status, const std::string& notes) {
    if (!notes.empty()) status += ". " + notes;
    return status;
}

bool isListed(const std::vector<std::uint8_t>& listed, int instrument) {
    return std::find(listed.begin(), listed.end(), instrument) != listed.end();
}

}  // namespace

// Lines beyond what the instrument can hold are dropped. Old lines past the copied ones stay in
// the array, but lastLine shuts them out: three lines give 2, and none give -1.
void takeInstrumentRequest(Instrument& inst, const InstrumentRequest& asked) {
    inst.use = asked.use;
    const std::size_t count = std::min(asked.lines.size(), inst.lines.size());
    std::copy_n(asked.lines.begin(), count, inst.lines.begin());
    inst.lastLine = static_cast<std::int32_t>(count) - 1;
}

std::string Application::reopenSong(std::span<const std::uint8_t> bytes) {
    // The editor's text counts as Convert would count it, before the list
    // it belongs to changes.
    storeEditedInstrument();
    state_.pass.skippedBars = parseInteger(controls_.startBarText);
    // The list and the chosen step are copied now because listInstruments and offerSteps replace
    // them below, and the comparisons there need the old ones.
    const std::vector<std::uint8_t> listedBefore = listedInstruments_;
    const std::string stepBefore = controls_.stepChoice.chosenText();

    // An instrument new to the song starts as a first start gives it, not
    // with what another song left in it.
    const SongSurvey survey = surveySong(bytes);
    songNotes_ = survey.notes;
    const auto defaults = defaultInstruments();
    for (int i = 0; i < kInstrumentCount; ++i) {
        if (survey.notes[i] != 0 && !keptChoices_[static_cast<std::size_t>(i)]) {
            takeInstrumentRequest(state_.instruments[i], defaults[static_cast<std::size_t>(i)]);
            templateNames_[static_cast<std::size_t>(i)].clear();
        }
    }

    clearCounters();
    state_.pass.converting = false;
    MidiFile song(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    readSong(song);
    listInstruments();
    // An instrument once listed is marked for good here, so if a later version of the song drops
    // it and another brings it back, the loop above does not reset it to the defaults.
    for (const std::uint8_t i : listedInstruments_) keptChoices_[i] = true;

    std::vector<std::string> notes;
    std::string dropped;
    for (const std::uint8_t i : listedBefore) {
        if (isListed(listedInstruments_, i)) continue;
        if (!dropped.empty()) dropped += ", ";
        dropped += state_.instruments.names[i];
    }
    if (!dropped.empty()) {
        notes.push_back(
            trFormat("Убраны из списка инструменты, которых больше нет в песне: {}", {dropped}));
    }

    // The edited instrument may have moved to another row. With 5 being edited, a list going from
    // 2, 5, 9 to 5, 9 moves the selection from row 1 to row 0.
    const auto row =
        std::find(listedInstruments_.begin(), listedInstruments_.end(), editedInstrument_);
    if (row != listedInstruments_.end()) {
        controls_.instrumentRows.itemIndex = static_cast<int>(row - listedInstruments_.begin());
    } else if (isListed(listedBefore, editedInstrument_)) {
        // Its voice lines are kept with it should the song play it again.
        editedInstrument_ = -1;
    }

    // A typed step stays typed; a chosen one stays chosen while the song offers it.
    const std::string typedStep = controls_.stepChoice.text;
    offerSteps();
    ComboBox& steps = controls_.stepChoice;
    if (steps.items.empty()) throw ConvertError("");
    const auto kept = std::find(steps.items.begin(), steps.items.end(), stepBefore);
    if (stepBefore.empty()) {
        steps.text = typedStep;
    } else if (kept != steps.items.end()) {
        steps.select(static_cast<int>(kept - steps.items.begin()));
    } else {
        // The old step is gone, so openingStep picks one from the new division and tempo. The list
        // holds steps as text, hence the search for the number as a string.
        const std::string chosen =
            std::to_string(openingStep(state_.song.division, state_.song.tempoMicros));
        steps.select(static_cast<int>(std::find(steps.items.begin(), steps.items.end(), chosen) -
                                      steps.items.begin()));
        notes.push_back(
            trFormat("Шаг {} не делит четверть новой песни: выбран шаг {}", {stepBefore, chosen}));
    }
    if (steps.itemIndex >= 0) showStepSpeed();

    std::string joined;
    for (const std::string& note : notes) {
        if (!joined.empty()) joined += ". ";
        joined += note;
    }
    return joined;
}

SongChangeOutcome Application::songChangedOnDisk(std::chrono::steady_clock::time_point now) {
    if (songPath_.empty()) return {};
    // The stamp is taken before the file is read. A write that lands during the reading therefore
    // gives a different stamp at the next look and is noticed then.
    const std::optional<FileStamp> stamp = fileStamp(songPath_);
    if (!stamp) {
        // An editor that saves by rename may leave the name empty a moment;
        // its return is a change like any other.
        songStamp_.reset();
        unreadable_.reset();
        controls_.statusText =
            trFormat("Песни {} нет на диске: окно ждёт, когда она появится снова",
                     {escapeUnprintable(songPath_)});
        return {};
    }
    // The folder changes with every file written beside the song, music.asm
    // among them; only the song's own change counts.
    if (stamp == songStamp_) return {};

    std::vector<std::uint8_t> bytes;
    try {
        const MidiFile song = MidiFile::load(songPath_);
        bytes.assign(song.bytes().begin(), song.bytes().end());
        // Read through once on the side, so a song caught half-written
        // changes nothing in the window.
        surveySong(bytes);
    } catch (const std::exception& e) {
        // The patience runs from the first failure of this very version. A file still growing has
        // a new stamp at each look, which starts the wait again. songStamp_ stays as it was
        // meanwhile, or the next look would stop at the comparison above.
        if (!unreadable_ || unreadable_->stamp != *stamp) unreadable_ = Unreadable{*stamp, now};
        if (now - unreadable_->since < kUnreadablePatience) {
            controls_.statusText = tr("Песня изменилась на диске и ещё записывается");
            return {.converted = false, .lookAgainIn = kUnreadableRetry};
        }
        // Patience is over: taking the stamp as seen makes the error box appear once for this
        // version, and the next change is tried afresh.
        unreadable_.reset();
        songStamp_ = stamp;
        controls_.statusText = tr("Песня изменилась на диске, но не читается");
        prompts_.showError(e.what());
        return {};
    }
    unreadable_.reset();
    // Recorded before the song is opened, so a failure below is not repeated at every look but
    // waits for another change of the file.
    songStamp_ = stamp;

    std::string notes;
    if (!dispatch([&] { notes = reopenSong(bytes); })) {
        controls_.statusText = tr("Песня изменилась на диске, но не открылась");
        return {};
    }
    if (!convertAsked_) {
        controls_.statusText = withNotes(tr("Песня изменилась на диске: открыта заново"), notes);
        return {};
    }
    std::string saving;
    // Converts the bytes already opened rather than the file, which may have changed again since,
    // so the window and the result agree.
    if (!dispatch([&] { saving = convertFrom(&bytes); })) {
        controls_.statusText =
            withNotes(tr("Песня изменилась на диске: открыта заново, но не преобразована"), notes);
        return {};
    }
    if (!saving.empty()) notes = notes.empty() ? saving : notes + ". " + saving;
    // convertFrom has set lastConversion_ whenever it returns without throwing, so the report can
    // be read here.
    controls_.statusText =
        withNotes(std::string(tr("Песня изменилась на диске: открыта и преобразована заново")) +
                      " — " + reportOnOneLine(conversionReport(*lastConversion_)),
                  notes);
    return {.converted = true, .lookAgainIn = std::nullopt};
}

}  // namespace chirpomat
