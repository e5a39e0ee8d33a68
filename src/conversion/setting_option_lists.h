#pragma once

#include <string>
#include <string_view>

namespace chirpomat {

// The manual page and the bash completion list the conversion options from
// kConversionSettings, filled in when they are built so that a setting added
// there is listed there too.

// Places in `text` where the lists go.
inline constexpr std::string_view kManualOptionsPlace = "@CONVERT_SETTING_OPTIONS@";
inline constexpr std::string_view kCompletionOptionsPlace = "@CONVERT_OPTIONS@";
inline constexpr std::string_view kCompletionValueOptionsPlace = "@CONVERT_VALUE_OPTIONS@";

// `text` with each place filled: in the manual page each option's entry
// (.TP between them), in the completion the options and, as a case
// pattern, those that take a value. A line a list makes longer than the
// completion's 100 columns is wrapped as shfmt wraps it, a pattern's
// "A |" kept together and a break outside quotes marked with a backslash.
std::string fillOptionLists(std::string_view text);

}  // namespace chirpomat
