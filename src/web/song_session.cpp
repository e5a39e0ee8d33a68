/*
 * Turns what the page holds as text into the core's requests and back, for one opened song. The
 * constructor reads the song once and keeps its survey, and the later calls rely on that survey to
 * judge steps and to tell which instruments play. A conversion goes from PageChoices through
 * request to convert, while a settings file comes in through choicesFrom, which ends in choicesOf.
 * The voice lines pass through the same line splitting whether they are kept or warned about.
 * After construction the session does not change, so its methods can be called again in any order.
 */
#include "song_session.h"

#include <algorithm>
#include <sstream>

#include "base/errors.h"
#include "base/translation.h"
#include "conversion/setting_boxes.h"
#include "instruments/editor_warnings.h"
#include "instruments/instrument_table.h"
#include "instruments/voice_line.h"
#include "midi/midi_file.h"
#include "settings/absent_instruments.h"

namespace chirpomat::web {
namespace {

// A line break ends a line rather than starting another: "a\n\nb\n" gives "a", "" and "b", and an
// empty text gives no lines. Blank lines inside the text are kept, so the core sees the lines at
// the places they were typed.
std::vector<std::string> editorLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // A file from Windows, pasted in, keeps its carriage returns.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Lines of any other fate are left out without an error; editorWarningTexts is the way to tell the
// person about them.
std::vector<VoiceLine> keptVoiceLines(const std::string& text) {
    std::vector<VoiceLine> kept;
    for (const EditorLine& line : readEditorLines(editorLines(text))) {
        if (line.fate == EditorLineFate::stored || line.fate == EditorLineFate::completed) {
            kept.push_back(line.line);
        }
    }
    return kept;
}

// Ends the last line with '\n' too. editorLines adds no empty line for that, so the text can be
// read back as the same number of lines.
std::string editorText(std::span<const VoiceLine> lines) {
    std::string text;
    for (const VoiceLine& line : lines) {
        text += formatVoiceLine(line);
        text += '\n';
    }
    return text;
}

std::vector<std::string> editorWarningTexts(int index, const std::string& text) {
    std::vector<std::string> warnings = editorWarnings(index, editorLines(text));
    // The heading is made once and put before each warning, so index 33 gives "33: Electric Bass
    // (finger): " and then the warning.
    const std::string instrument =
        trFormat("{}: {}", {std::to_string(index), std::string(instrumentName(index))});
    for (std::string& warning : warnings) warning = trFormat("{}: {}", {instrument, warning});
    return warnings;
}

SongSession::SongSession(std::vector<std::uint8_t> bytes, const std::string& name) {
    song_ = songInOneTrack(MidiFile::checked(std::move(bytes), name));
    // Needs song_ set by the line above. The messages are copied into strings as they arrive,
    // since a view may not outlive the call.
    survey_ = surveySong(song_, [this](std::string_view text) { messages_.emplace_back(text); });
    steps_ = offeredSteps(survey_.division);
    // Throws as Open does for a song that offers no step.
    openingStep_ = chirpomat::openingStep(survey_.division, survey_.tempoMicros);
}

ConversionRequest SongSession::request(const PageChoices& choices) const {
    // Checked before anything is built, so a bad box ends the call here and no partly filled
    // request gets out.
    if (const std::optional<RefusedBox> refused =
            refusedBox(choices, choices.step, survey_.division)) {
        throw BoxRefusal(*refused);
    }
    ConversionRequest request = requestFromBoxes(choices, choices.step, survey_.division);
    for (const PageInstrument& instrument : choices.instruments) {
        // An index outside the table is skipped, as it would write past the request's array.
        // Instruments the page does not list keep what requestFromBoxes gave them.
        if (instrument.index < 0 || instrument.index >= kInstrumentCount) continue;
        InstrumentRequest& asked = request.instruments[static_cast<std::size_t>(instrument.index)];
        asked.use = instrument.use;
        asked.lines = keptVoiceLines(instrument.lines);
        asked.templateName = instrument.templateName;
    }
    return request;
}

ConversionResult SongSession::convert(const ConversionRequest& request) const {
    return convertSong(song_, request,
                       ConversionOutputs{.text = true,
                                         .song = true,
                                         .askedNotes = true,
                                         .onMessage = {},
                                         .songAsRead = survey_.song});
}

std::string SongSession::settingsText(const ConversionRequest& request) const {
    // The page offers no instrument the song does not play, so it keeps none.
    return songSettingsText(request, survey_.notes, {});
}

PageChoices SongSession::choicesFrom(std::string_view text, const std::string& name,
                                     std::vector<int>& dropped) const {
    SongSettings settings = parseSongSettings(text, name);
    ConversionRequest& request = settings.request;
    // The page keeps no file to hold them in for the song's return.
    const std::vector<int> away =
        dropAbsentInstruments(request, settings.instrumentsNamed, survey_.notes);
    // Added to what the caller's list already holds, and done before the step is checked, so the
    // list may have grown even when this throws.
    dropped.insert(dropped.end(), away.begin(), away.end());
    if (request.step && !offersStep(survey_.division, *request.step)) {
        throw Error(stepNotOfferedText(name, *request.step, survey_.division));
    }
    // A file that names no step gets the one the song opens with, while a named step the song
    // lacks is refused above.
    if (!request.step) request.step = openingStep_;
    return choicesOf(request);
}

PageChoices SongSession::choicesOf(const ConversionRequest& request) const {
    PageChoices choices;
    showInBoxes(choices, request, true);
    choices.step = std::to_string(request.step.value_or(openingStep_));
    for (int i = 0; i < kInstrumentCount; ++i) {
        // An instrument without notes in this song gets no entry, so an entry's place in the list
        // is not its index; PageInstrument carries the index itself.
        if (survey_.notes[static_cast<std::size_t>(i)] == 0) continue;
        const InstrumentRequest& asked = request.instruments[static_cast<std::size_t>(i)];
        choices.instruments.push_back(
            PageInstrument{i, asked.use, editorText(asked.lines), asked.templateName});
    }
    return choices;
}

}  // namespace chirpomat::web
