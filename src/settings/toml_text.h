#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace chirpomat {

// `text` as a TOML basic string. TOML holds only Unicode, so a byte that is
// not UTF-8 is written as U+FFFD rather than making the file unreadable.
std::string tomlString(std::string_view text);

// A table's entries in the order the file gives them, so that the first
// fault a person meets in the file is the one reported.
std::vector<std::pair<const toml::key*, const toml::node*>> inFileOrder(const toml::table& table);

// The key a faulty line of TOML assigns to, when it is an assignment.
std::string keyOnLine(std::string_view text, std::uint32_t line);

}  // namespace chirpomat
