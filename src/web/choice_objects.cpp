/*
 * Carries the conversion choices between the page's JavaScript objects and the core's PageChoices.
 * One table, kConversionSettings, drives every direction: each entry pairs a page id with a
 * variant holding a pointer to the member that stores the value, so a visit finds both the member
 * and its type. settingBoxes() tells the page which controls to make, choicesOf() reads an object
 * the page filled in, and objectOf() builds one with the same keys. The step and the instruments
 * are not read through the table, so both directions name their keys by hand and must stay in
 * step.
 */
#include "choice_objects.h"

#include <string>
#include <type_traits>
#include <variant>

#include "conversion/conversion_settings.h"

namespace chirpomat::web {
namespace {

using emscripten::val;

// What the page's control of each kind of box is.
std::string boxKind(const SettingBox& box) {
    // Only the type of the member pointer counts, so no PageChoices is needed: a pointer to a bool
    // member gives "switch", one to an int member "range".
    return std::visit(
        [](auto field) -> std::string {
            using Field = decltype(field);
            if constexpr (std::is_same_v<Field, std::string SettingBoxes::*>) return "text";
            if constexpr (std::is_same_v<Field, int SettingBoxes::*>) return "range";
            if constexpr (std::is_same_v<Field, bool SettingBoxes::*>) return "switch";
            if constexpr (std::is_same_v<Field, ByteDirectives SettingBoxes::*>) return "choice";
            return "";
        },
        box);
}

}  // namespace

val settingBoxes() {
    val boxes = val::array();
    for (const ConversionSetting& setting : kConversionSettings) {
        // A setting with monostate has no member behind it, so it gets no control here and no key
        // in the objects.
        if (std::holds_alternative<std::monostate>(setting.box)) continue;
        val box = val::object();
        box.set("id", std::string(setting.pageId));
        box.set("kind", boxKind(setting.box));
        boxes.call<void>("push", box);
    }
    return boxes;
}

PageChoices choicesOf(const val& object) {
    PageChoices choices;
    for (const ConversionSetting& setting : kConversionSettings) {
        std::visit(
            [&](auto field) {
                // The test must be made at compile time: a monostate is no member pointer, and
                // choices.*field would not compile for it.
                if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                    using Value = std::remove_reference_t<decltype(choices.*field)>;
                    const val value = object[std::string(setting.pageId)];
                    if constexpr (std::is_enum_v<Value>) {
                        // An enum crosses as its number, the form objectOf() writes, so an
                        // enumerator of value 1 goes out as 1 and comes back as the same
                        // enumerator.
                        choices.*field = static_cast<Value>(value.as<int>());
                    } else {
                        choices.*field = value.as<Value>();
                    }
                }
            },
            setting.box);
    }
    choices.step = object["step"].as<std::string>();
    const val instruments = object["instruments"];
    const auto count = instruments["length"].as<unsigned>();
    for (unsigned i = 0; i < count; ++i) {
        const val item = instruments[i];
        // The page's order is kept, and each item carries its own index, so a list may leave
        // instruments out.
        choices.instruments.push_back(
            PageInstrument{item["index"].as<int>(), item["use"].as<bool>(),
                           item["lines"].as<std::string>(), item["template"].as<std::string>()});
    }
    return choices;
}

val objectOf(const PageChoices& choices) {
    val object = val::object();
    for (const ConversionSetting& setting : kConversionSettings) {
        std::visit(
            [&](auto field) {
                if constexpr (!std::is_same_v<decltype(field), std::monostate>) {
                    using Value = std::remove_reference_t<decltype(choices.*field)>;
                    if constexpr (std::is_enum_v<Value>) {
                        object.set(std::string(setting.pageId), static_cast<int>(choices.*field));
                    } else {
                        object.set(std::string(setting.pageId), choices.*field);
                    }
                }
            },
            setting.box);
    }
    object.set("step", choices.step);
    val instruments = val::array();
    for (const PageInstrument& instrument : choices.instruments) {
        val item = val::object();
        item.set("index", instrument.index);
        item.set("use", instrument.use);
        item.set("lines", instrument.lines);
        item.set("template", instrument.templateName);
        instruments.call<void>("push", item);
    }
    object.set("instruments", instruments);
    return object;
}

}  // namespace chirpomat::web
