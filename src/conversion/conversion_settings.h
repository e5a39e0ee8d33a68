#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "base/translation.h"
#include "conversion/conversion_request.h"

namespace chirpomat {

// The conversion settings as a person types them into the window's boxes or
// the page's. Numbers stay text, as typed, until a request is read from them.
// The step is not here: each front end offers it from a list of its own.
struct SettingBoxes {
    std::string startBarText = "0";   // "Начать с такта": bars to drop
    std::string transposeText = "0";  // "Транспонирование", in semitones
    std::string budgetText = std::to_string(kDefaultBudget);  // "Памяти доступно", in bytes
    ByteDirectives byteDirectives = ByteDirectives::dotByte;  // "Константы на выходе"
    int offsetPercent = 0;  // "Смещение выборки": where in a step a row is sampled, 0-99
    bool drums = true;      // "Барабаны": the drum channel is converted
    bool drumsOnly = false;  // "Только барабаны": nothing else is
    bool takeover = false;  // "Преодоление переполнения": a note may take a busy voice
};

// What a setting's value is.
enum class SettingKind {
    wholeNumber,  // from `least` to `most`
    choice,       // one of `choices`, by index
    onOff,        // true or false
};

// What a command-line option checks of its number beyond its being one.
enum class OptionCheck {
    none,
    least,  // not below the setting's least, refused with the option's `refusal`
    range,  // within the setting's range
};

// One command-line option that sets a setting.
struct SettingOption {
    std::string_view name{};  // "--takeover"; empty: the setting has no such option
    // Its place among the conversion options, from 1: --help, the manual
    // page and the completion list them in this order.
    int place = 0;
    const char* help = "";  // its line in --help, through tr()
    // What it takes, as the manual page names it ("N", in roff); empty: a switch.
    std::string_view takes{};
    // What a switch sets: 1 or 0 for an on-off setting, the index of a choice.
    std::int64_t value = 0;
    std::string_view manual{};  // its paragraph in the manual page, in roff
    OptionCheck check = OptionCheck::none;
    const char* refusal = nullptr;  // the message of a failed `least` check, "{}" the text
};

// Where the window's and the page's boxes keep a setting: text for a number
// typed, a number for the offset slider, a switch, a choice; none for the step.
using SettingBox = std::variant<std::monostate, std::string SettingBoxes::*, int SettingBoxes::*,
                                bool SettingBoxes::*, ByteDirectives SettingBoxes::*>;

// One conversion setting as every front end knows it.
struct ConversionSetting {
    std::string_view key{};  // its key in a song's settings file
    SettingKind kind = SettingKind::wholeNumber;
    std::int64_t least = 0;  // a whole number's range
    std::int64_t most = 0;
    std::array<std::string_view, 2> choices{};  // a choice's values in the file, by index
    const char* fileRefusal = nullptr;  // a choice's message for any other value in the file
    // Its value in a request; none: left out of a settings file (a step not chosen).
    std::optional<std::int64_t> (*get)(const ConversionRequest&) = nullptr;
    void (*set)(ConversionRequest&, std::int64_t) = nullptr;
    // The options that set it; the second, when there is one, sets it the other way.
    std::array<SettingOption, 2> options{};
    SettingBox box{};
    // The page's name for it: its control's id, its caption's key and its
    // field in the choices the page and the core exchange.
    std::string_view pageId{};
    const char* caption = nullptr;  // the window's and the page's caption, through tr()
    // What the window and the page say of a number below `least`, "{}" the
    // text typed; none: the conversion takes it as it is.
    const char* boxRefusal = nullptr;
};

inline constexpr std::int64_t kInt32Least = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t kInt32Most = std::numeric_limits<std::int32_t>::max();

// Every conversion setting, in the order a settings file writes them.
// Adding one here (with its member in ConversionRequest and, for the window
// and the page, in SettingBoxes) gives it a key in the settings file, its
// options, its place in the manual page and the completion, and its field in
// the page's choices.
// clang-format off
inline constexpr std::array kConversionSettings{
    ConversionSetting{
        .key = "step", .kind = SettingKind::wholeNumber, .least = 1, .most = kInt32Most,
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> { return r.step; },
        .set = [](ConversionRequest& r, std::int64_t v) { r.step = static_cast<std::int32_t>(v); },
        .options = {{{.name = "--step", .place = 1,
                      .help = trLater("ticks per row (one of the steps the song offers)"),
                      .takes = "N",
                      .manual = "Ticks per row: one of the steps the song offers\n"
                                ".RB ( open\nlists them)."}}},
        .pageId = "step", .caption = trLater("Скорость")},
    ConversionSetting{
        .key = "transposition", .kind = SettingKind::wholeNumber,
        .least = kInt32Least, .most = kInt32Most,
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> { return r.transposition; },
        .set = [](ConversionRequest& r, std::int64_t v) { r.transposition = static_cast<std::int32_t>(v); },
        .options = {{{.name = "--transpose", .place = 2, .help = trLater("transposition (default 0)"),
                      .takes = "T", .manual = "Transposition in semitones (default 0)."}}},
        .box = &SettingBoxes::transposeText, .pageId = "transpose",
        .caption = trLater("Транспонирование")},
    ConversionSetting{
        .key = "budget", .kind = SettingKind::wholeNumber, .least = kLeastBudget, .most = kInt32Most,
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> { return r.budget; },
        .set = [](ConversionRequest& r, std::int64_t v) { r.budget = static_cast<std::int32_t>(v); },
        .options = {{{.name = "--budget", .place = 3, .help = trLater("memory available in bytes"),
                      .takes = "BYTES",
                      .manual = "The memory available; without it, the budget saved in\n"
                                ".B set.txt\nis used."}}},
        .box = &SettingBoxes::budgetText, .pageId = "budget", .caption = trLater("Памяти доступно")},
    ConversionSetting{
        .key = "start_bar", .kind = SettingKind::wholeNumber, .least = 0, .most = kInt32Most,
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> { return r.startBar; },
        .set = [](ConversionRequest& r, std::int64_t v) { r.startBar = static_cast<std::int32_t>(v); },
        .options = {{{.name = "--start-bar", .place = 6, .help = trLater("bars to drop at the start"),
                      .takes = "N", .manual = "The bars to drop at the start, 0 or more.",
                      .check = OptionCheck::least,
                      .refusal = trLater("expected how many bars to drop, 0 or more, not {}")}}},
        .box = &SettingBoxes::startBarText, .pageId = "start-bar", .caption = trLater("Начать с такта"),
        .boxRefusal = trLater("Начать с такта: ожидается число тактов от 0, а не {}")},
    ConversionSetting{
        .key = "offset", .kind = SettingKind::wholeNumber, .least = 0, .most = 99,
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> { return r.offsetPercent; },
        .set = [](ConversionRequest& r, std::int64_t v) { r.offsetPercent = static_cast<int>(v); },
        .options = {{{.name = "--offset", .place = 7,
                      .help = trLater("sampling offset 0-99, percent of a step"), .takes = "0\\-99",
                      .manual = "The sampling offset, in percent of a step.",
                      .check = OptionCheck::range}}},
        .box = &SettingBoxes::offsetPercent, .pageId = "offset", .caption = trLater("Смещение выборки")},
    ConversionSetting{
        .key = "directives", .kind = SettingKind::choice, .choices = {".byte", "db"},
        .fileRefusal = trLater("\"directives\" must be \".byte\" or \"db\""),
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> {
            return r.directives == ByteDirectives::db ? 1 : 0; },
        .set = [](ConversionRequest& r, std::int64_t v) {
            r.directives = v == 1 ? ByteDirectives::db : ByteDirectives::dotByte; },
        .options = {{{.name = "--db", .place = 4, .help = trLater("db/dw directives"), .value = 1,
                      .manual = "Writes\n.B db\nand\n.B dw\ndirectives."},
                     {.name = "--byte", .place = 5, .help = trLater(".byte/.word directives"), .value = 0,
                      .manual = "Writes\n.B .byte\nand\n.B .word\ndirectives."}}},
        .box = &SettingBoxes::byteDirectives, .pageId = "directives",
        .caption = trLater("Константы на выходе")},
    ConversionSetting{
        .key = "drums", .kind = SettingKind::onOff,
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> { return r.drums; },
        .set = [](ConversionRequest& r, std::int64_t v) { r.drums = v != 0; },
        .options = {{{.name = "--no-drums", .place = 8, .help = trLater("leave out the drum channel"),
                      .value = 0, .manual = "Leaves out the drum channel."},
                     {.name = "--drums", .place = 9,
                      .help = trLater("convert the drum channel (the default)"), .value = 1,
                      .manual = "Converts the drum channel (the default); not with\n"
                                ".BR \\-\\-no\\-drums ."}}},
        .box = &SettingBoxes::drums, .pageId = "drums", .caption = trLater("Барабаны")},
    ConversionSetting{
        .key = "drums_only", .kind = SettingKind::onOff,
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> { return r.drumsOnly; },
        .set = [](ConversionRequest& r, std::int64_t v) { r.drumsOnly = v != 0; },
        .options = {{{.name = "--drums-only", .place = 10,
                      .help = trLater("convert only the drum channel"), .value = 1,
                      .manual = "Converts only the drum channel; not with\n.BR \\-\\-no\\-drums ."},
                     {.name = "--all-channels", .place = 11,
                      .help = trLater("convert every channel (the default)"), .value = 0,
                      .manual = "Converts every channel (the default); not with\n"
                                ".BR \\-\\-drums\\-only ."}}},
        .box = &SettingBoxes::drumsOnly, .pageId = "drums-only", .caption = trLater("Только барабаны")},
    ConversionSetting{
        .key = "takeover", .kind = SettingKind::onOff,
        .get = [](const ConversionRequest& r) -> std::optional<std::int64_t> { return r.takeover; },
        .set = [](ConversionRequest& r, std::int64_t v) { r.takeover = v != 0; },
        .options = {{{.name = "--takeover", .place = 12,
                      .help = trLater("take over a busy voice when all 16 are in use"), .value = 1,
                      .manual = "Takes over a busy voice when all sixteen are in use."},
                     {.name = "--no-takeover", .place = 13,
                      .help = trLater("never take over a busy voice (the default)"), .value = 0,
                      .manual = "Never takes over a busy voice (the default); not with\n"
                                ".BR \\-\\-takeover ."}}},
        .box = &SettingBoxes::takeover, .pageId = "takeover",
        .caption = trLater("Преодоление переполнения")},
};
// clang-format on

inline constexpr std::size_t kConversionSettingCount = kConversionSettings.size();

// The setting whose key in a settings file is `key`; none for a key no
// setting has.
constexpr const ConversionSetting* findConversionSetting(std::string_view key) {
    for (const ConversionSetting& setting : kConversionSettings) {
        if (setting.key == key) return &setting;
    }
    return nullptr;
}

// The place in kConversionSettings of the setting of `key`, which must be
// one: for the front ends that name a setting with a rule of its own. Counted
// by index, as a build with sanitizers cannot compare addresses at compile time.
constexpr std::size_t conversionSettingIndex(std::string_view key) {
    for (std::size_t i = 0; i < kConversionSettings.size(); ++i) {
        if (kConversionSettings[i].key == key) return i;
    }
    throw std::logic_error("no conversion setting has this key");
}

constexpr const ConversionSetting& conversionSetting(std::string_view key) {
    return kConversionSettings[conversionSettingIndex(key)];
}

}  // namespace chirpomat
