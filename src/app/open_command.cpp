/*
 * Opens a song: reads it once without converting, lists the instruments that play in it, and picks
 * the step whose speed lies closest to the song's own. The order matters, since the list needs the
 * note counts and the steps need the division that reading provides.
 */
#include "app/application.h"
#include "base/errors.h"
#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "midi/midi_file.h"

namespace chirpomat {

void Application::openSong() {
    controls_.offsetPercent = 0;
    for (int i = kFirstDrumInstrument; i < kInstrumentCount; ++i) state_.instruments[i].use = true;
    controls_.drums = true;
    editedInstrument_ = -1;
    state_.pass.skippedBars = parseInteger(controls_.startBarText);
    clearCounters();

    const auto chosen = prompts_.chooseMidiFile();
    if (!chosen) return;
    songPath_ = *chosen;
    // Stamped before it is read, so a change while it is read is one more change.
    songStamp_ = fileStamp(songPath_);
    unreadable_.reset();
    convertAsked_ = false;
    controls_.statusText.clear();

    state_.pass.converting = false;
    MidiFile song = MidiFile::load(songPath_);
    readSong(song);
    listInstruments();
    keptChoices_.fill(false);
    for (const std::uint8_t i : listedInstruments_) keptChoices_[i] = true;

    offerSteps();
    ComboBox& steps = controls_.stepChoice;
    // Happens when the division is below 1, as no step can then be offered.
    if (steps.items.empty()) throw ConvertError("");
    std::vector<std::int32_t> values;
    values.reserve(steps.items.size());
    for (const std::string& item : steps.items) values.push_back(parseInteger(item));
    // An index into values, which runs parallel to the box's items, so it serves for both.
    const std::size_t best = closestStep(values, state_.song.tempoMicros, state_.song.division);
    steps.select(static_cast<int>(best));
    controls_.speedText =
        speedCaption(speedPercent(state_.song.tempoMicros, state_.song.division, values[best]));
    songNotes_ = surveySong(song.bytes()).notes;
    // Comes last so that the defaults set above do not overwrite what it restores.
    restoreSongSettings();
}

void Application::listInstruments() {
    controls_.instrumentRows.clear();
    listedInstruments_.clear();
    for (int i = 0; i < kInstrumentCount; ++i) {
        // Skipped instruments get no entry in either list, which keeps row n and
        // listedInstruments_[n] on the same instrument.
        if (state_.instruments[i].notes == 0) continue;
        controls_.instrumentRows.items.push_back(state_.instruments.names[i]);
        listedInstruments_.push_back(static_cast<std::uint8_t>(i));
    }
}

void Application::offerSteps() {
    ComboBox& steps = controls_.stepChoice;
    steps.items.clear();
    steps.itemIndex = -1;
    // Offers each divisor of the division in rising order: 12 gives 1, 2, 3, 4, 6, 12.
    for (std::int32_t k = 1; k <= state_.song.division; ++k) {
        if (state_.song.division % k == 0) steps.items.push_back(std::to_string(k));
    }
}

void Application::showStepSpeed() {
    const std::int32_t step = parseInteger(controls_.stepChoice.chosenText());
    controls_.speedText =
        speedCaption(speedPercent(state_.song.tempoMicros, state_.song.division, step));
}

}  // namespace chirpomat
