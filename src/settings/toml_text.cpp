#include "settings/toml_text.h"

#include <algorithm>
#include <string_view>

#include "base/utf8.h"

namespace chirpomat {

// `text` as a TOML basic string. TOML holds only Unicode, so a byte that is
// not UTF-8 is written as U+FFFD rather than making the file unreadable.
std::string tomlString(std::string_view text) {
    std::string out = "\"";
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        const auto c = static_cast<unsigned char>(text[0]);
        if (length == 0) {
            out += "\\uFFFD";
            text.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            constexpr std::string_view kHex = "0123456789ABCDEF";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xFu];
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
    return out + "\"";
}

// A table's entries in the order the file gives them, so that the first
// fault a person meets in the file is the one reported.
std::vector<std::pair<const toml::key*, const toml::node*>> inFileOrder(const toml::table& table) {
    std::vector<std::pair<const toml::key*, const toml::node*>> entries;
    for (const auto& [key, node] : table) entries.emplace_back(&key, &node);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const toml::source_position& x = a.first->source().begin;
        const toml::source_position& y = b.first->source().begin;
        return x.line != y.line ? x.line < y.line : x.column < y.column;
    });
    return entries;
}

// The key a faulty line of TOML assigns to, when it is an assignment.
std::string keyOnLine(std::string_view text, std::uint32_t line) {
    for (std::uint32_t n = 1; n < line; ++n) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return {};
        text.remove_prefix(end + 1);
    }
    text = text.substr(0, text.find('\n'));
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    std::string_view key = text.substr(0, equals);
    const std::size_t first = key.find_first_not_of(" \t");
    if (first == std::string_view::npos || key[first] == '#' || key[first] == '[') return {};
    key = key.substr(first, key.find_last_not_of(" \t") + 1 - first);
    return std::string(key);
}

}  // namespace chirpomat
