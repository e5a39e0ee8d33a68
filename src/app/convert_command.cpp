#include <algorithm>
#include <cstdio>

#include "app/application.h"
#include "app/settings.h"
#include "app/speed.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/exact_math.h"
#include "base/translation.h"
#include "engine/pattern_engine.h"
#include "engine/song_handover.h"
#include "midi/midi_file.h"
#include "midi/track_reader.h"
#include "song/player.h"

namespace chirpomat {
namespace {

// General number format: up to 15 significant digits, no trailing zeros.
std::string formatGeneral(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// What the report of a pass says, before it is put in words: what the
// pass's music.asm holds, whether the budget cut the song or not.
ConversionSummary summarize(const std::string& songPath, const PassSettings& settings,
                            const PatternStore& store, bool everythingFitted) {
    const std::int32_t rows = wrap32(std::int64_t{store.barsKept} * settings.rowsPerBar);
    return ConversionSummary{songPath,
                             store.barsKept,
                             store.assembledBytes,
                             playingSeconds(rows),
                             everythingFitted,
                             std::max(settings.skippedBars, 0)};
}

// Bars up to the end of the last note asked for: a song's last bar may hold
// notes but never reach the order lists, and the picture still shows them.
std::int32_t barsAskedFor(const std::vector<AskedNote>& asked, std::int32_t rowsPerBar) {
    std::int64_t end = 0;
    for (const AskedNote& note : asked) {
        // A note-off ends its note before its row; a note held on sounds at least its first row.
        const NotePlace& last = note.held ? note.struck : note.released;
        end =
            std::max(end, std::int64_t{last.keptBar} * rowsPerBar + last.row + (note.held ? 1 : 0));
    }
    return static_cast<std::int32_t>((end + rowsPerBar - 1) / std::max(rowsPerBar, 1));
}

// What the picture of a conversion shows. It reaches the song's last bar: the
// order lists' end, the last note asked for, the cut, or the bars the first
// pass read, whichever lies furthest.
PictureContent pictureOf(const ConvertedSong& song, const PassSettings& settings,
                         std::vector<AskedNote> asked, const LossRecord& losses,
                         std::optional<PictureCut> cut, std::int32_t barsRead = 0) {
    const std::int32_t bars =
        std::max({static_cast<std::int32_t>(song.barCount()), barsRead,
                  barsAskedFor(asked, settings.rowsPerBar), cut ? cut->keptBar : 0});
    return PictureContent{song, settings.rowsPerBar, std::max(settings.skippedBars, 0) + 1,
                          bars, std::move(asked),    losses.lost(),
                          cut};
}

std::string report(const ConversionSummary& summary) {
    return std::string(summary.everythingFitted ? tr("Влезло всё:") : tr("Влезло не всё:")) +
           "\r\n" + trFormat("{} тактов", {std::to_string(summary.bars)}) + "\r\n" +
           trFormat("{} байт", {std::to_string(summary.bytes)}) + "\r\n" +
           trFormat("{} секунд", {std::to_string(summary.seconds)});
}

}  // namespace

void Application::runPass(MidiFile& song) {
    PatternEngine engine(state_, outputFile_);
    readSong(song, &engine);
}

PassSettings Application::conversionSettings() const {
    // Read in the order the original read its boxes, so the first bad one is
    // the one reported.
    PassSettings settings;
    settings.converting = true;
    settings.skippedBars = parseInteger(controls_.startBarText);
    if (settings.skippedBars < 0) {
        throw Error(trFormat("Начать с такта: ожидается число тактов от 0, а не {}",
                             {controls_.startBarText}));
    }
    settings.budget = parseInteger(controls_.budgetText);
    const bool db = controls_.byteDirectives == ByteDirectives::db;
    settings.byteDirective = db ? "db" : ".byte";
    settings.wordDirective = db ? "dw" : ".word";
    // The sampler numbers notes as the player does, below MIDI.
    settings.transpose = std::int64_t{parseInteger(controls_.transposeText)} - kMidiNoteOffset;
    settings.step = parseInteger(controls_.stepChoice.chosenText());
    settings.rowsPerBar = rowsPerBarFor(state_.song.division, settings.step);
    settings.phase = phaseFor(settings.step, controls_.offsetPercent);
    return settings;
}

void Application::relabelInstrumentList() {
    auto& rows = controls_.instrumentRows.items;
    for (std::size_t i = 0; i < rows.size() && i < listedInstruments_.size(); ++i) {
        const int b = listedInstruments_[i];
        const Instrument& inst = state_.instruments[b];
        // An instrument left without lines is shown as if it had one, so its
        // row still tells how often it was struck.
        const int lines = inst.lineCount() > 0 ? inst.lineCount() : 1;
        std::string text =
            state_.instruments.names[b] + "  -  " + std::to_string(inst.notes / lines);
        if (inst.peak != 0) {
            text += '\\';
            text += formatGeneral(static_cast<double>(inst.peak) / lines);
        }
        rows[i] = std::move(text);
    }
}

std::vector<CommandFile> withStartFiles(std::vector<CommandFile> files, bool settingsWritten) {
    files.push_back({kSettingsFile, kSettingsFile, settingsWritten});
    files.push_back({kTemplatesFile, kTemplatesFile, false});
    return files;
}

void Application::refuseSharedFiles() const {
    chirpomat::refuseSharedFiles(withStartFiles(
        {{songLabel(songPath_), songPath_, false}, {outputLabel(outputFile_), outputFile_, true}},
        true));
}

void Application::saveSettings() {
    try {
        writeSettings(kSettingsFile, Settings{controls_.budgetText,
                                              controls_.byteDirectives == ByteDirectives::db});
    } catch (const Error& e) {
        if (!settingsWarning_) throw;
        settingsWarning_(e.what());
    }
}

void Application::convert() {
    convertedSong_.reset();
    lastConversion_.reset();
    lastLosses_.reset();
    lastPicture_.reset();
    refuseSharedFiles();
    saveSettings();
    state_.song.bendrange.fill(2.0);
    storeEditedInstrument();
    clearCounters();

    PassSettings settings = conversionSettings();
    // Both passes read the song as it was when this Convert began.
    MidiFile song = MidiFile::load(songPath_);
    settings.checkBudget = true;
    state_.beginPass(settings);
    runPass(song);
    relabelInstrumentList();

    const PatternStore& store = state_.store;
    if (!store.budgetRanOutAt) {
        convertedSong_ = convertedSongOf(store);
        lastLosses_ = state_.losses;
        std::optional<PictureCut> cut;
        // The budget held while bars were charged, yet the writer had to
        // cut the order lists to it: this pass's file is the result, and
        // the bars past its lists are lost to the cut.
        if (store.orderListsCut()) {
            lastLosses_->cutAt(store.barsKept, state_.losses.notesFrom(store.barsKept));
            cut = PictureCut{store.barsKept, store.assembledBytes};
        }
        lastPicture_ = pictureOf(*convertedSong_, settings, state_.asked.notes(), *lastLosses_, cut,
                                 store.barsRecorded);
        lastConversion_ = summarize(songPath_, settings, store, !cut);
        prompts_.showMessage(report(*lastConversion_));
        return;
    }

    // The second pass stops at the bar where the budget ran out, with no
    // budget of its own, so everything before that bar is written.
    settings.barLimit = store.budgetRanOutAt;
    // The notes past the cut are counted from the whole song read in the first.
    const std::int64_t notesInWholeSong = state_.losses.notesFrom(0);
    // The picture shows the whole song, greyed past the cut, as the first pass read it.
    std::vector<AskedNote> askedInWholeSong = state_.asked.notes();
    const std::int32_t barsInWholeSong = store.barsRecorded;
    settings.checkBudget = false;
    settings.budget = kNoMemLimit;
    state_.beginPass(settings);
    runPass(song);
    convertedSong_ = convertedSongOf(store);
    lastLosses_ = state_.losses;
    // The second pass stops reading within the last bar its lists hold, so
    // the notes it never read there, and every note past its lists, are the cut's.
    const std::int64_t notesKept =
        state_.losses.notesFrom(0) - state_.losses.notesFrom(store.barsKept);
    lastLosses_->cutAt(store.barsKept, notesInWholeSong - notesKept);
    lastPicture_ = pictureOf(*convertedSong_, settings, std::move(askedInWholeSong), *lastLosses_,
                             PictureCut{store.barsKept, store.assembledBytes}, barsInWholeSong);
    lastConversion_ = summarize(songPath_, settings, store, false);
    prompts_.showMessage(report(*lastConversion_));
}

}  // namespace chirpomat
