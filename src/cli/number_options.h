#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chirpomat::cli {

// `text` as a whole number in decimal digits, with an optional '+'; none
// when it is anything else. More digits than 64 bits hold give the most they
// hold, as far past any range as the number written.
std::optional<std::int64_t> wholeNumber(std::string_view text);

// Takes a whole number from `least` to `most` in decimal digits, with an
// optional '+', and hands it on in plain digits; anything else is refused
// with `expected`, which says in the command's own words what is taken.
CLI::Validator wholeNumberFrom(std::int64_t least, std::int64_t most, std::string expected);

}  // namespace chirpomat::cli
