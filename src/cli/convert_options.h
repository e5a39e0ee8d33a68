#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_request.h"
#include "conversion/conversion_settings.h"
#include "conversion/song_survey.h"
#include "instruments/template_library.h"
#include "song_settings_file.h"
#include "start_files.h"

namespace chirpomat::cli {

// How a song is to be converted, as the command line reads it: the options
// every converting command shares.
struct ConvertOptions {
    // For each conversion setting, as kConversionSettings lists them, the
    // number given for it as text, checked to be an integer; none: not given.
    std::array<std::optional<std::string>, kConversionSettingCount> numbers;
    // For each setting, whether each of its switches was given.
    std::array<std::array<bool, 2>, kConversionSettingCount> switches{};
    // The instrument options as given, each kind apart; the order among them
    // is the command's parse order.
    std::vector<std::string> voices;
    std::vector<std::string> offs;
    std::vector<std::string> ons;
    std::vector<std::string> templates;
    CLI::App* command = nullptr;  // the command the options were added to
    CLI::Option* voicesOption = nullptr;
    CLI::Option* offOption = nullptr;
    CLI::Option* onOption = nullptr;
    CLI::Option* templateOption = nullptr;
};

// The number given for the setting of `key`; none when it was not given.
const std::optional<std::string>& givenNumber(const ConvertOptions& options, std::string_view key);

// Adds the conversion options to `command`, filling `options`.
void addConvertOptions(CLI::App& command, ConvertOptions& options);

// One instrument edit, kept in command-line order: later edits of the same
// instrument see what earlier ones stored.
struct InstrumentEdit {
    enum class Kind { Voices, Off, On, Template } kind;
    int instrument;
    std::string value;
};

// The instrument options in the order they were given. A malformed one
// throws UsageError.
std::vector<InstrumentEdit> instrumentEdits(const ConvertOptions& options);

// The budget text and directives the options leave: the saved ones unless given.
std::string budgetTextFor(const ConvertOptions& options, const SavedRequest& saved);
bool dbDirectivesFor(const ConvertOptions& options, const SavedRequest& saved);

// `request` with every setting the options give for a song Open surveyed as
// `survey`; without --step the request's own step stays, and without either
// the step is the one Open chooses. A step the song does not offer throws
// UsageError.
void applyConvertOptions(ConversionRequest& request, const ConvertOptions& options,
                         const SongSurvey& survey);

// Warnings about --voices lines that the editor would not keep as typed.
void warnAboutVoiceLines(const InstrumentEdit& edit, std::ostream& err);

// Applies one instrument edit. A template templates.txt does not name throws Error.
void applyInstrumentEdit(ConversionRequest& request, const InstrumentEdit& edit,
                         const StartFiles& start, const TemplateLibrary& templates);

}  // namespace chirpomat::cli
