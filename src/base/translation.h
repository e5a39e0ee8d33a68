#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace chirpomat {

// The catalogue every text a person sees is looked up in.
inline constexpr const char* kTextDomain = "chirpomat";

// Marks a text for the catalogue where it cannot be looked up yet (a table
// built at compile time); `tr` looks it up where it is shown.
constexpr const char* trLater(const char* text) { return text; }

// `text` in the language the user's locale asks for; `text` itself where the
// catalogue has none: every text in the C locale, and the original Russian
// texts in Russian, so that they stay exactly as they were.
const char* tr(const char* text);

// `pattern` looked up as `tr` does, then each "{}" in it replaced by the next
// of `values` in turn; the values themselves are not translated.
std::string trFormat(const char* pattern, std::initializer_list<std::string_view> values);

// The count in words, "{}" in the form replaced by `count`. Russian, the
// original, has three forms: `one` for 1, 21, 31...; `few` for 2-4, 22-24...;
// `many` for the rest and 11-14. A translation gives its own forms for `one`
// and `many` as gettext counts them in its language.
std::string trCount(const char* one, const char* few, const char* many, std::int64_t count);

// `one` or `other` as English chooses for `count`, looked up as a pair so
// that a translation gives as many forms as its language counts with; then
// each "{}" in it replaced by the next of `values` in turn. For the texts
// written in English.
std::string trPlural(const char* one, const char* other, std::int64_t count,
                     std::initializer_list<std::string_view> values);

// Takes the language for messages from the user's locale (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as gettext reads them) and finds the catalogue: in a
// build, the one compiled beside the program; else the installed one. Only
// messages and the character set follow the locale (the system's texts come
// in UTF-8 as ours do): numbers are written as before.
void useUserLanguage();

}  // namespace chirpomat
