#include "conversion/setting_boxes.h"

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <variant>

#include "base/errors.h"
#include "base/translation.h"
#include "state/pass_settings.h"

namespace chirpomat {
namespace {

// The number a box shows, or `otherwise` when its text is not one.
std::int32_t numberIn(const std::string& text, std::int32_t otherwise) {
    try {
        return parseInteger(text);
    } catch (const ConvertError&) {
        return otherwise;
    }
}

// The text boxes in the order the original read them, before the step.
constexpr std::array kTypedFirst{conversionSettingIndex("start_bar"),
                                 conversionSettingIndex("budget"),
                                 conversionSettingIndex("transposition")};

// Reads one setting's box into `request`; a text box strictly or not.
void readBox(const ConversionSetting& setting, const SettingBoxes& boxes,
             ConversionRequest& request, bool strictly) {
    std::visit(
        [&](auto field) {
            using Field = decltype(field);
            if constexpr (std::is_same_v<Field, std::string SettingBoxes::*>) {
                const std::string& text = boxes.*field;
                const std::int64_t value =
                    strictly ? parseInteger(text) : numberIn(text, *setting.get(request));
                if (strictly && setting.boxRefusal != nullptr && value < setting.least) {
                    throw Error(trFormat(setting.boxRefusal, {text}));
                }
                setting.set(request, value);
            } else if constexpr (std::is_same_v<Field, int SettingBoxes::*>) {
                setting.set(request,
                            std::clamp<std::int64_t>(boxes.*field, setting.least, setting.most));
            } else if constexpr (!std::is_same_v<Field, std::monostate>) {
                setting.set(request, static_cast<std::int64_t>(boxes.*field));
            }
        },
        setting.box);
}

}  // namespace

SettingBoxes savedStartBoxes(std::string_view budgetText, bool dbDirectives) {
    SettingBoxes boxes;
    boxes.budgetText = std::string(budgetText);
    if (dbDirectives) boxes.byteDirectives = ByteDirectives::db;
    return boxes;
}

ConversionRequest shownRequest(const SettingBoxes& boxes) {
    ConversionRequest request;
    for (const ConversionSetting& setting : kConversionSettings) {
        readBox(setting, boxes, request, false);
    }
    return request;
}

void showInBoxes(SettingBoxes& boxes, const ConversionRequest& request, bool withBudget) {
    const ConversionRequest shown = shownRequest(boxes);
    for (const ConversionSetting& setting : kConversionSettings) {
        if (!withBudget && setting.key == "budget") continue;
        const std::int64_t wanted = setting.get(request).value_or(0);
        std::visit(
            [&](auto field) {
                using Field = decltype(field);
                if constexpr (std::is_same_v<Field, std::string SettingBoxes::*>) {
                    if (wanted != setting.get(shown)) boxes.*field = std::to_string(wanted);
                } else if constexpr (std::is_same_v<Field, bool SettingBoxes::*>) {
                    boxes.*field = wanted != 0;
                } else if constexpr (!std::is_same_v<Field, std::monostate>) {
                    using Value = std::remove_reference_t<decltype(boxes.*field)>;
                    boxes.*field = static_cast<Value>(wanted);
                }
            },
            setting.box);
    }
}

namespace {

// Reads the boxes into `request` in the order the original read them, the
// step's text among them, calling `reading(setting)` before each (the step's
// setting for the step), so that the first one to throw is the one reported.
template <typename Reading>
void readBoxesInOrder(const SettingBoxes& boxes, std::string_view stepText, std::int32_t division,
                      ConversionRequest& request, Reading reading) {
    for (const std::size_t i : kTypedFirst) {
        reading(kConversionSettings[i]);
        readBox(kConversionSettings[i], boxes, request, true);
    }
    reading(kConversionSettings[conversionSettingIndex("step")]);
    const std::int32_t step = parseInteger(stepText);
    // A step no bar can hold is refused before the song is read.
    rowsPerBarFor(division, step);
    request.step = step;
    for (std::size_t i = 0; i < kConversionSettingCount; ++i) {
        if (std::find(kTypedFirst.begin(), kTypedFirst.end(), i) != kTypedFirst.end()) continue;
        reading(kConversionSettings[i]);
        readBox(kConversionSettings[i], boxes, request, true);
    }
}

}  // namespace

ConversionRequest requestFromBoxes(const SettingBoxes& boxes, std::string_view stepText,
                                   std::int32_t division) {
    ConversionRequest request;
    readBoxesInOrder(boxes, stepText, division, request, [](const ConversionSetting&) {});
    return request;
}

std::optional<RefusedBox> refusedBox(const SettingBoxes& boxes, std::string_view stepText,
                                     std::int32_t division) {
    ConversionRequest request;
    const ConversionSetting* reading = nullptr;
    try {
        readBoxesInOrder(boxes, stepText, division, request,
                         [&reading](const ConversionSetting& setting) { reading = &setting; });
        return std::nullopt;
    } catch (const Error& e) {
        const std::string caption = tr(reading->caption);
        const std::string_view why = e.what();
        // A refusal of a number below the least already starts with the box's caption.
        const bool named = why.starts_with(caption + ":");
        return RefusedBox{reading->pageId,
                          named ? std::string(why) : trFormat("{}: {}", {caption, why})};
    }
}

}  // namespace chirpomat
