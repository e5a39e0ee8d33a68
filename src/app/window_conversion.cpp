/*
 * Turns what the window shows into a request, converts the song with it and keeps the results for
 * later commands. convertFrom does the work for both Convert and a song changed on disk: it checks
 * the files, stores the settings and the edited instrument, converts, commits the output, and then
 * updates the results and state. Errors leave it as exceptions, while a failure to save the song's
 * settings comes back as a note for the status line.
 */
#include <algorithm>

#include "app/application.h"
#include "base/atomic_file.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/translation.h"
#include "conversion/assembler_output.h"
#include "conversion/conversion_display.h"
#include "conversion/setting_boxes.h"
#include "midi/midi_file.h"
#include "settings/set_txt_file.h"

namespace chirpomat {

ConversionRequest Application::conversionRequest() const {
    ConversionRequest request =
        requestFromBoxes(controls_, controls_.stepChoice.chosenText(), state_.song.division);
    fillInstruments(request);
    return request;
}

void Application::fillInstruments(ConversionRequest& request) const {
    for (int i = 0; i < kInstrumentCount; ++i) {
        const Instrument& inst = state_.instruments[i];
        InstrumentRequest& asked = request.instruments[static_cast<std::size_t>(i)];
        asked.use = inst.use;
        // A negative line count is raised to 0, giving an empty list instead of a range that ends
        // before it begins.
        asked.lines.assign(inst.lines.begin(), inst.lines.begin() + std::max(inst.lineCount(), 0));
        asked.templateName = templateNames_[static_cast<std::size_t>(i)];
    }
}

void Application::relabelInstrumentList(const ConversionRequest& request,
                                        const ConversionResult& result) {
    auto& rows = controls_.instrumentRows.items;
    for (std::size_t i = 0; i < rows.size() && i < listedInstruments_.size(); ++i) {
        rows[i] = countedInstrumentRow(listedInstruments_[i], request, result);
    }
}

void Application::refuseSharedFiles() const {
    std::vector<CommandFile> files{{songLabel(songPath_), songPath_, false},
                                   {outputLabel(outputFile_), outputFile_, true}};
    // The settings path is derived from the song's, so without a song there is none to compare.
    if (!songPath_.empty()) {
        const std::filesystem::path settings = songSettingsPath();
        files.push_back({trFormat("the settings file {}", {escapeUnprintable(settings.string())}),
                         settings, true});
    }
    chirpomat::refuseSharedFiles(withStartFiles(std::move(files), true));
}

void Application::saveSettings() {
    try {
        writeSettings(kSettingsFile, Settings{controls_.budgetText,
                                              controls_.byteDirectives == ByteDirectives::db});
    } catch (const Error& e) {
        // Without a warning handler the failure goes on up and stops the conversion, which has not
        // begun yet. With one, it is only reported.
        if (!settingsWarning_) throw;
        settingsWarning_(e.what());
    }
}

void Application::convert() {
    // Set before the attempt, so a later change of the song on disk converts again even if this
    // attempt fails.
    convertAsked_ = true;
    controls_.statusText = convertFrom(nullptr);
    prompts_.showMessage(conversionReport(*lastConversion_));
}

std::string Application::convertFrom(const std::vector<std::uint8_t>* songFile) {
    // Cleared before anything can throw, so a failed conversion does not leave the previous one's
    // results looking current.
    convertedSong_.reset();
    lastConversion_.reset();
    lastLosses_.reset();
    lastPicture_.reset();
    lastPass_.reset();
    lastExtent_.reset();
    refuseSharedFiles();
    saveSettings();
    // Must precede conversionRequest, which takes the voice lines from the stored instruments and
    // not from the editor.
    storeEditedInstrument();
    clearCounters();

    const ConversionRequest request = conversionRequest();
    // Both passes read the song as it was when this Convert began.
    const std::vector<std::uint8_t> song =
        songInOneTrack(songFile ? MidiFile(*songFile) : MidiFile::load(songPath_));
    // music.asm is only replaced once the conversion has succeeded.
    OutputSet output;
    ConversionResult result = convertToAssembler(
        song, request,
        ConversionOutputs{
            .text = true,
            .song = true,
            .askedNotes = true,
            .onMessage = [this](std::string_view message) { prompts_.showMessage(message); },
            .songAsRead = std::nullopt},
        outputFile_, output);
    output.commit();
    std::string note = saveSongSettings(request);
    relabelInstrumentList(request, result);

    // Taken while the result is still whole, since the song and the losses are moved out of it
    // next.
    lastPicture_ = pictureContentOf(result);
    convertedSong_ = std::move(result.song);
    lastLosses_ = std::move(result.losses);
    lastPass_ = result.pass;
    lastExtent_ = result.extent;
    // Later commands go on from where the conversion left the song, as they
    // always have: Open's count reads the pass's transposition, and the
    // speed shown for a step the tempo the pass last read.
    state_.pass = result.pass;
    state_.song = result.songState;
    // The path has to be filled in before the summary is moved away.
    result.summary.songPath = songPath_;
    lastConversion_ = std::move(result.summary);
    return note;
}

}  // namespace chirpomat
