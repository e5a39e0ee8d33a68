/*
 * Fills the option-list marks in a text, one list as roff manual entries and two as shell
 * completion words, from the options in kConversionSettings. fillOptionLists builds the three
 * lists first, then copies the text line by line, putting a list where its mark stands. A filled
 * line that is still a single line is wrapped as shell code, while lines without a mark pass
 * through unchanged, however long.
 */
#include "conversion/setting_option_lists.h"

#include <algorithm>
#include <array>
#include <vector>

#include "conversion/conversion_settings.h"

namespace chirpomat {
namespace {

constexpr std::size_t kLineWidth = 100;
constexpr std::size_t kContinuationIndent = 4;

// Every conversion option, in its place.
std::vector<const SettingOption*> optionsInPlace() {
    std::vector<const SettingOption*> options;
    for (const ConversionSetting& setting : kConversionSettings) {
        for (const SettingOption& option : setting.options) {
            if (!option.name.empty()) options.push_back(&option);
        }
    }
    // std::sort is not stable, so options sharing a place would come out in no guaranteed order.
    std::sort(options.begin(), options.end(),
              [](const SettingOption* a, const SettingOption* b) { return a->place < b->place; });
    return options;
}

// `name` as roff writes it: a hyphen is a minus sign.
std::string roffName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c == '-') out += '\\';
        out += c;
    }
    return out;
}

std::string manualEntries() {
    std::string out;
    for (const SettingOption* option : optionsInPlace()) {
        // Only later entries bring their own .TP; the text before the mark has to supply the first
        // one.
        if (!out.empty()) out += "\n.TP\n";
        out += option->takes.empty() ? ".B " : ".BI ";
        out += roffName(option->name);
        if (!option->takes.empty()) {
            // The quotes keep the leading space inside .BI's second argument, which separates the
            // bold name from the italic value.
            out += " \" ";
            out += option->takes;
            out += '"';
        }
        out += '\n';
        out += option->manual;
    }
    return out;
}

std::string completionOptions(bool valuesOnly, std::string_view separator) {
    std::string out;
    for (const SettingOption* option : optionsInPlace()) {
        if (valuesOnly && option->takes.empty()) continue;
        if (!out.empty()) out += separator;
        out += option->name;
    }
    return out;
}

// The words of a line of shell, a case pattern's "|" kept with the word before.
std::vector<std::string> shellWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // "a | b" becomes "a |" and "b", so wrapping never starts a line with the bar.
        if (word == "|" && !words.empty()) {
            words.back() += " |";
        } else if (!word.empty()) {
            words.emplace_back(word);
        }
        start = end + 1;
    }
    return words;
}

std::string wrapped(const std::string& line) {
    if (line.size() <= kLineWidth) return line;
    const std::size_t indent = line.find_first_not_of(' ');
    const std::string continuation(indent + kContinuationIndent, ' ');
    std::string out;
    std::string current(indent, ' ');
    bool inQuotes = false;
    bool first = true;
    for (const std::string& word : shellWords(std::string_view(line).substr(indent))) {
        // Inside single quotes the shell takes a backslash literally, so a break there is a bare
        // newline.
        const std::string_view mark = inQuotes ? "" : " \\";
        // Outside quotes, with 90 characters in current, a 7-character word makes 90 + 1 + 7 + 2 =
        // 100 and stays; an 8-character one moves down.
        if (!first && current.size() + 1 + word.size() + mark.size() > kLineWidth) {
            out += current;
            out += mark;
            out += '\n';
            current = continuation;
        } else if (!first) {
            current += ' ';
        }
        current += word;
        first = false;
        // A word holding both its quotes leaves the state alone; an odd count flips it for the
        // break before the next word.
        if (std::count(word.begin(), word.end(), '\'') % 2 == 1) inQuotes = !inQuotes;
    }
    return out + current;
}

}  // namespace

std::string fillOptionLists(std::string_view text) {
    struct OptionList {
        std::string_view place;  // the mark in the text the list replaces
        std::string list;
    };
    const std::array<OptionList, 3> lists{
        OptionList{kManualOptionsPlace, manualEntries()},
        OptionList{kCompletionOptionsPlace, completionOptions(false, " ")},
        OptionList{kCompletionValueOptionsPlace, completionOptions(true, " | ")}};
    std::string out;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string line(text.substr(0, end));
        bool filled = false;
        for (const auto& [place, list] : lists) {
            // Only the first occurrence of each mark in a line is replaced.
            if (const std::size_t at = line.find(place); at != std::string::npos) {
                line.replace(at, place.size(), list);
                filled = true;
            }
        }
        // The manual page's entries are lines of their own, roff's to fill.
        out += filled && line.find('\n') == std::string::npos ? wrapped(line) : line;
        // A last line without a newline stays without one.
        if (end < text.size()) out += '\n';
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return out;
}

}  // namespace chirpomat
