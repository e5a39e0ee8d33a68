#include "song_session.h"

#include <algorithm>
#include <sstream>

#include "base/errors.h"
#include "base/translation.h"
#include "instruments/voice_line.h"
#include "midi/midi_file.h"
#include "settings/absent_instruments.h"
#include "state/pass_settings.h"

namespace chirpomat::web {
namespace {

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

std::vector<VoiceLine> keptVoiceLines(const std::string& text) {
    std::vector<VoiceLine> kept;
    for (const EditorLine& line : readEditorLines(editorLines(text))) {
        if (line.fate == EditorLineFate::stored || line.fate == EditorLineFate::completed) {
            kept.push_back(line.line);
        }
    }
    return kept;
}

std::string editorText(std::span<const VoiceLine> lines) {
    std::string text;
    for (const VoiceLine& line : lines) {
        text += formatVoiceLine(line);
        text += '\n';
    }
    return text;
}

SongSession::SongSession(std::vector<std::uint8_t> bytes, const std::string& name) {
    song_ = songInOneTrack(MidiFile::checked(std::move(bytes), name));
    survey_ = surveySong(song_, [this](std::string_view text) { messages_.emplace_back(text); });
    steps_ = offeredSteps(survey_.division);
    // Throws as Open does for a song that offers no step.
    openingStep_ = chirpomat::openingStep(survey_.division, survey_.tempoMicros);
}

ConversionRequest SongSession::request(const PageChoices& choices) const {
    ConversionRequest request;
    request.startBar = parseInteger(choices.startBar);
    if (request.startBar < 0) {
        throw Error(
            trFormat("Начать с такта: ожидается число тактов от 0, а не {}", {choices.startBar}));
    }
    request.budget = parseInteger(choices.budget);
    request.directives = choices.db ? ByteDirectives::db : ByteDirectives::dotByte;
    request.transposition = parseInteger(choices.transposition);
    const std::int32_t step = parseInteger(choices.step);
    // A step no bar can hold is refused before the song is read.
    rowsPerBarFor(survey_.division, step);
    request.step = step;
    request.offsetPercent = std::clamp(choices.offsetPercent, 0, 99);
    request.drums = choices.drums;
    request.drumsOnly = choices.drumsOnly;
    request.takeover = choices.takeover;
    for (const PageInstrument& instrument : choices.instruments) {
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
    dropped.insert(dropped.end(), away.begin(), away.end());
    if (request.step && std::find(steps_.begin(), steps_.end(), *request.step) == steps_.end()) {
        std::string offered;
        for (const std::int32_t step : steps_) {
            if (!offered.empty()) offered += ' ';
            offered += std::to_string(step);
        }
        throw Error(trFormat("{}: step {} is not offered for this song; steps: {}",
                             {name, std::to_string(*request.step), offered}));
    }
    if (!request.step) request.step = openingStep_;
    return choicesOf(request);
}

PageChoices SongSession::choicesOf(const ConversionRequest& request) const {
    PageChoices choices;
    choices.step = std::to_string(request.step.value_or(openingStep_));
    choices.transposition = std::to_string(request.transposition);
    choices.budget = std::to_string(request.budget);
    choices.startBar = std::to_string(request.startBar);
    choices.offsetPercent = request.offsetPercent;
    choices.db = request.directives == ByteDirectives::db;
    choices.drums = request.drums;
    choices.drumsOnly = request.drumsOnly;
    choices.takeover = request.takeover;
    for (int i = 0; i < kInstrumentCount; ++i) {
        if (survey_.notes[static_cast<std::size_t>(i)] == 0) continue;
        const InstrumentRequest& asked = request.instruments[static_cast<std::size_t>(i)];
        choices.instruments.push_back(
            PageInstrument{i, asked.use, editorText(asked.lines), asked.templateName});
    }
    return choices;
}

}  // namespace chirpomat::web
