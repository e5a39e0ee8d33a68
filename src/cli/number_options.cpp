/*
 * Checks an option's text and rewrites it in place: the validator parses it, tests the range and
 * returns an empty string to accept it.
 */
#include "number_options.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

namespace chirpomat::cli {

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // all_of is true for no characters, so empty text or a lone "+" needs its own test.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    // Only digits are left here, so overflow is the one possible error and `end` needs no check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<std::int64_t>::max();
    return value;
}

CLI::Validator wholeNumberFrom(std::int64_t least, std::int64_t most, std::string expected) {
    return CLI::Validator(
        [least, most, expected = std::move(expected)](std::string& text) -> std::string {
            const std::optional<std::int64_t> value = wholeNumber(text);
            if (!value || *value < least || *value > most) return expected;
            // "+007" becomes "7".
            text = std::to_string(*value);
            return {};
        },
        "");
}

}  // namespace chirpomat::cli
