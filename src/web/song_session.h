#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/errors.h"
#include "conversion/conversion_settings.h"
#include "conversion/convert_song.h"
#include "conversion/setting_boxes.h"
#include "conversion/song_survey.h"
#include "settings/song_settings.h"

namespace chirpomat::web {

// One instrument's choices as the page's editor holds them.
struct PageInstrument {
    int index = 0;             // the instrument's index, 0-255
    bool use = true;           // its notes are converted
    std::string lines;         // the editor's text, lines separated by '\n'
    std::string templateName;  // the template its lines came from; empty: none
};

// The page's controls as typed: the window's boxes, its step and its
// instrument editor.
struct PageChoices : SettingBoxes {
    std::string step;  // the chosen step's text
    // The instruments the page lists; the others keep their start values.
    std::vector<PageInstrument> instruments;
};

// A box the page must point the person at: what() names it by its caption.
class BoxRefusal : public Error {
public:
    explicit BoxRefusal(const RefusedBox& refused)
        : Error(refused.message), pageId_(refused.pageId) {}
    // The refused box's setting, by its page id.
    std::string_view pageId() const { return pageId_; }

private:
    std::string_view pageId_;  // a kConversionSettings entry's, so never dangling
};

// The voice lines the window's editor keeps of `text` (lines separated by
// '\n'), and the text it shows for them when the instrument is chosen again.
std::vector<VoiceLine> keptVoiceLines(const std::string& text);
std::string editorText(std::span<const VoiceLine> lines);
// What the editor does unasked to `text` typed for instrument `index`, each
// text headed by the instrument as the page lists it ("33: Name: ...").
std::vector<std::string> editorWarningTexts(int index, const std::string& text);

// A song the page opened: its bytes as the conversion reads them and what
// reading it through once told, as Open tells it.
class SongSession {
public:
    // Reads `bytes`, the file `name` (for messages). Throws Error when the
    // song cannot be opened, as Open refuses it.
    SongSession(std::vector<std::uint8_t> bytes, const std::string& name);

    const SongSurvey& survey() const { return survey_; }
    // The steps the song offers, and the one Open chooses.
    const std::vector<std::int32_t>& steps() const { return steps_; }
    std::int32_t openingStep() const { return openingStep_; }
    // What the track reader said while the song was read.
    const std::vector<std::string>& messages() const { return messages_; }

    // The request `choices` make, read in the window's order so that the
    // first bad box is the one reported. Throws BoxRefusal for a bad box.
    ConversionRequest request(const PageChoices& choices) const;
    // Converts the song as `request` asks, with everything the page shows.
    ConversionResult convert(const ConversionRequest& request) const;
    // The song's settings file for `request`.
    std::string settingsText(const ConversionRequest& request) const;
    // The settings file `text` (named `name` in messages) as choices for this
    // song: an instrument it does not play is dropped and named in `dropped`,
    // a step it does not offer is an error (Error).
    PageChoices choicesFrom(std::string_view text, const std::string& name,
                            std::vector<int>& dropped) const;
    // The choices a request stands for: the page's boxes and editors.
    PageChoices choicesOf(const ConversionRequest& request) const;

private:
    std::vector<std::uint8_t> song_;
    SongSurvey survey_;
    std::vector<std::int32_t> steps_;
    std::int32_t openingStep_ = 0;
    std::vector<std::string> messages_;
};

}  // namespace chirpomat::web
