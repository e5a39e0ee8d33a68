#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/controls.h"
#include "app/song_change.h"
#include "app/user_prompts.h"
#include "base/command_files.h"
#include "conversion/assembler_output.h"
#include "conversion/convert_song.h"
#include "instruments/note_handling.h"
#include "instruments/template_library.h"
#include "midi/midi_out.h"
#include "picture/picture_content.h"
#include "report/conversion_summary.h"
#include "settings/program_files.h"
#include "settings/song_settings.h"
#include "song/converted_song.h"
#include "state/conversion_state.h"

namespace chirpomat {

class MidiFile;

// Puts `asked` into `inst`: whether it is used and its voice lines, as many
// as the editor keeps.
void takeInstrumentRequest(Instrument& inst, const InstrumentRequest& asked);

// What a settings search starts from: the open song and the settings the
// controls ask for.
struct FitStart {
    std::vector<std::uint8_t> song;  // the song as Convert reads it, a format-1 song merged
    ConversionRequest request;       // what Convert would convert it with
    std::uint64_t songReading = 0;   // which of the window's song readings it is
};

// The main window without the window: every command a person can give, on
// the values of the controls. The Qt window drives the program through this
// class alone; the command line converts through the core itself, and only
// `chirpomat open` shows what this class's Open lists.
class Application {
public:
    Application(UserPrompts& prompts, MidiOut& midiOut);

    Controls& controls() { return controls_; }
    const Controls& controls() const { return controls_; }
    // The file Open chose; every pass reads it anew.
    const std::string& songPath() const { return songPath_; }
    // Counts the songs read into the window, by Open or after a change on
    // disk: what a search found holds only for the reading it searched.
    std::uint64_t songReading() const { return songReadings_; }
    // What Open could not take from the song's settings file, one message
    // each, as the status line also tells it; empty when it took everything.
    const std::vector<std::string>& settingsWarnings() const { return settingsWarnings_; }
    // The instrument each row of `instrumentRows` stands for.
    const std::vector<std::uint8_t>& listedInstruments() const { return listedInstruments_; }
    // The song the last successful Convert wrote to music.asm; none before one or after a
    // failed one.
    const std::optional<ConvertedSong>& convertedSong() const { return convertedSong_; }
    // The report's figures of the last Convert; none while one runs or after one failed.
    const std::optional<ConversionSummary>& lastConversion() const { return lastConversion_; }
    // The notes the last successful Convert lost, cut to the bars it wrote; none otherwise.
    const std::optional<LossRecord>& lastLosses() const { return lastLosses_; }
    // What the picture of the last successful Convert shows; none otherwise.
    const std::optional<PictureContent>& lastPicture() const { return lastPicture_; }

    // Runs a handler as the window's event dispatcher does: an error ends the
    // handler and is shown in the error box; the program goes on.
    // Returns false when the handler failed.
    bool dispatch(const std::function<void()>& handler);

    // Reads set.txt and templates.txt and opens the MIDI output; a file that
    // cannot be read leaves the defaults and is reported once start-up is done.
    void startUp();
    // Closes the MIDI output.
    void shutDown();

    // Asks for a song, reads it through once, lists its instruments and offers
    // the steps that divide its quarter note.
    void openSong();
    // Shows the playing speed of the step typed or chosen.
    void showStepSpeed();

    // Writes outputFile(); when the song outgrows the budget, a second pass
    // writes the bars that fit.
    void convert();

    // What a search for better settings starts from: the song read anew and
    // the request Convert would make, a bad box refused as Convert refuses
    // it. Stores the editor's lines first, as Convert does.
    FitStart fitStart();
    // Puts `request`, found by a search of `songReading`, into every control
    // and instrument as Open restores a song's settings file; the editor
    // shows its instrument's new lines. Refused, with nothing changed, once
    // another song has been read since, or when the song does not offer the
    // request's step.
    void applyRequest(const ConversionRequest& request, std::uint64_t songReading);

    // The open song's file may have changed on disk: the window calls this
    // once the file has been quiet a moment, and again when told to look
    // again. A changed song is opened anew keeping every choice the window
    // holds and, once Convert has been asked for since Open, converted again;
    // statusText says what happened. A song that cannot be read yet is
    // looked at again later; once it has stayed unreadable and unchanged for
    // kUnreadablePatience its error is shown as Open would show it.
    SongChangeOutcome songChangedOnDisk(std::chrono::steady_clock::time_point now);

    // Stores what the editor shows into its instrument, then shows the
    // instrument of list row `row`.
    void chooseInstrument(int row);
    // The editor's voice lines and "Использовать" back into its instrument.
    void storeEditedInstrument();
    // The chosen template's voice lines into the editor.
    void loadTemplate();
    // Asks for a name and appends the editor's voice lines to templates.txt.
    void addTemplate();
    // The voice-line help text in a message box.
    void showHelp();
    // Clears the channel programs and the instruments' counters.
    void clearCounters();

    // A press plays the chosen row's instrument, a release ends the note.
    void startPreview();
    void stopPreview();

protected:
    // What no window shows or sets, for the tests and benchmarks that look
    // inside through tests/support/tested_application.h.

    ConversionState& state() { return state_; }
    const ConversionState& state() const { return state_; }
    // The instrument in the editor; -1 before one is chosen.
    int editedInstrument() const { return editedInstrument_; }
    // Puts instrument `index` in the editor as choosing its row would, also
    // when the song does not list it.
    void editInstrument(int index);
    // Sends later Converts' assembler file to `path`, whose folder must exist.
    void setOutputFile(std::filesystem::path path) { outputFile_ = std::move(path); }
    // Lets Convert go on when set.txt cannot be saved, telling `warn` why;
    // without it that failure ends Convert as any other does.
    void setSettingsWarning(std::function<void(std::string_view reason)> warn) {
        settingsWarning_ = std::move(warn);
    }
    // The settings of the last successful Convert's last pass; none otherwise.
    const std::optional<PassSettings>& lastPass() const { return lastPass_; }
    // How far that pass got; none otherwise.
    const std::optional<PassExtent>& lastExtent() const { return lastExtent_; }

private:
    // The song's settings beside it, NAME.chirpomat: Open restores what it
    // holds and every successful Convert writes it anew, unless Open found
    // it unreadable.
    std::filesystem::path songSettingsPath() const;
    // Offers every divisor of the division as a step.
    void offerSteps();
    NoteSwitches noteSwitches() const;
    // Reads `song` through from its start, counting its notes as Open does:
    // with the drums on, whatever the box says.
    void readSong(MidiFile& song);
    // Lists the instruments the song read last plays.
    void listInstruments();
    // Opens the song's new `bytes` keeping every choice; returns the notes to
    // add to the status line.
    std::string reopenSong(std::span<const std::uint8_t> bytes);
    // Convert, on `song` when given, else on the file read anew. Returns
    // a note for the status line, empty when there is nothing to tell.
    std::string convertFrom(const std::vector<std::uint8_t>* song);
    // Every instrument's choices into `request`.
    void fillInstruments(ConversionRequest& request) const;
    // What the controls show as a request, with the defaults for a box
    // that does not hold a number.
    ConversionRequest requestShown() const;
    // The song's settings file into the controls and instruments, when there is one.
    void restoreSongSettings();
    // The settings of `r` beyond the instruments into the controls; a box
    // keeps its text as typed where it reads the same number. The budget
    // only `withBudget`.
    void showRequest(const ConversionRequest& r, bool withBudget);
    // `asked` into instrument `i`, with the template its lines came from.
    void takeInstrument(int i, const InstrumentRequest& asked);
    // Instrument `index` into the editor, without storing what it showed.
    void showInEditor(int index);
    // Writes `request` to the song's settings file; returns why it did not.
    std::string saveSongSettings(const ConversionRequest& request);
    // The conversion the controls and the instruments ask for; a box that
    // does not hold what it should is refused.
    ConversionRequest conversionRequest() const;
    // The rows of the instruments Open listed, as `result` counted them.
    void relabelInstrumentList(const ConversionRequest& request, const ConversionResult& result);
    // Refuses a Convert that would write over its song, set.txt or templates.txt.
    void refuseSharedFiles() const;
    void saveSettings();

    UserPrompts& prompts_;
    MidiOut& midiOut_;
    ConversionState state_;
    Controls controls_;
    TemplateLibrary templates_{kTemplatesFile};
    std::string songPath_;
    std::filesystem::path outputFile_{kOutputFile};
    std::vector<std::uint8_t> listedInstruments_;
    int editedInstrument_ = -1;
    std::optional<ConvertedSong> convertedSong_;       // what the last successful Convert wrote
    std::optional<ConversionSummary> lastConversion_;  // the figures its report gave
    std::optional<LossRecord> lastLosses_;             // what its last pass lost
    std::optional<PictureContent> lastPicture_;        // what its picture shows
    std::optional<PassSettings> lastPass_;             // how its last pass ran
    std::optional<PassExtent> lastExtent_;             // and how far it got
    std::function<void(std::string_view)> settingsWarning_;  // none: set.txt must be saved
    std::uint32_t previewNoteOn_ = 0;  // the last note the preview started; 0: none yet
    // The song's file as it was when last opened or looked at; none while it is missing.
    std::optional<FileStamp> songStamp_;
    std::uint64_t songReadings_ = 0;  // songs read into the window so far
    // Since when the song's file has stood unreadable as it is now.
    struct Unreadable {
        FileStamp stamp;
        std::chrono::steady_clock::time_point since;
    };
    std::optional<Unreadable> unreadable_;
    bool convertAsked_ = false;  // Convert was asked for since Open: a change converts again
    // The instruments whose choices the window keeps while the song does not
    // play them: those it played since Open and those its settings file
    // names. One that plays again keeps its choices, any other starts afresh;
    // Convert saves their settings, marked absent, in the song's settings file.
    InstrumentFlags keptChoices_{};
    // The song's notes per instrument as a read-through with the start values counts them.
    std::array<std::int32_t, kInstrumentCount> songNotes_{};
    // Open found the song's settings file unreadable: it is kept as it is.
    bool songSettingsUnreadable_ = false;
    // What the last Open could not take from the song's settings file.
    std::vector<std::string> settingsWarnings_;
    // The template each instrument's voice lines were loaded from; empty: none.
    std::array<std::string, kInstrumentCount> templateNames_;
    // The template the editor's lines came from, and those lines as they
    // came: storing other lines stores no template.
    struct EditorTemplate {
        std::string name;
        std::vector<std::string> lines;
    };
    EditorTemplate editorTemplate_;
};

}  // namespace chirpomat
