#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace chirpomat::cli {

// Takes a whole number from `least` to `most` in decimal digits, with an
// optional '+', and hands it on in plain digits; anything else is refused
// with `expected`, which says in the command's own words what is taken.
CLI::Validator wholeNumberFrom(std::int64_t least, std::int64_t most, std::string expected);

}  // namespace chirpomat::cli
