#include "base/translation.h"

#include <langinfo.h>
#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace chirpomat {
namespace {

// Where a build compiles the catalogue: beside the programs, which the build
// puts in its top folder.
std::filesystem::path catalogueBesideProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path beside = self.parent_path() / "locale";
    return std::filesystem::is_directory(beside, error) ? beside : std::filesystem::path{};
}

// `text` with each "{}" replaced by the next of `values` in turn.
std::string fillHoles(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string filled;
    auto value = values.begin();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t hole = text.find("{}", at);
        if (hole == std::string_view::npos || value == values.end()) {
            filled += text.substr(at);
            break;
        }
        filled += text.substr(at, hole - at);
        filled += *value++;
        at = hole + 2;
    }
    return filled;
}

// The original's form for `n`: `one` for 1, 21...; `few` for 2-4, 22-24...;
// `many` for the rest and for 11-14.
const char* russianForm(const char* one, const char* few, const char* many, unsigned long n) {
    const unsigned long lastTwo = n % 100;
    const unsigned long last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 14) return many;
    if (last == 1) return one;
    if (last >= 2 && last <= 4) return few;
    return many;
}

}  // namespace

const char* tr(const char* text) { return ::dgettext(kTextDomain, text); }

std::string trFormat(const char* pattern, std::initializer_list<std::string_view> values) {
    return fillHoles(tr(pattern), values);
}

std::string trCount(const char* one, const char* few, const char* many, std::int64_t count) {
    const auto n = static_cast<unsigned long>(count < 0 ? -count : count);
    const char* form = ::dngettext(kTextDomain, one, many, n);
    // gettext hands back the very arguments when it has no translation.
    if (form == one || form == many) form = russianForm(one, few, many, n);
    return fillHoles(form, {std::to_string(count)});
}

std::string trPlural(const char* one, const char* other, std::int64_t count,
                     std::initializer_list<std::string_view> values) {
    const auto n = static_cast<unsigned long>(count < 0 ? -count : count);
    return fillHoles(::dngettext(kTextDomain, one, other, n), values);
}

void useUserLanguage() {
    // Messages and the character type only: the numbers in music.asm and the
    // reports must not take a comma for a decimal point from the locale.
    std::setlocale(LC_MESSAGES, "");
    // The system's own texts (strerror) come in the character type's set,
    // transliterated to ASCII under "C"; beside our UTF-8 they must be UTF-8
    // too, whatever set the locale names.
    const char* characterType = std::setlocale(LC_CTYPE, "");
    if (characterType == nullptr || std::string_view(::nl_langinfo(CODESET)) != "UTF-8") {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    const std::filesystem::path beside = catalogueBesideProgram();
    ::bindtextdomain(kTextDomain, beside.empty() ? CHIRPOMAT_LOCALEDIR : beside.c_str());
    // The catalogue and every original text are UTF-8, whatever the
    // locale's character set.
    ::bind_textdomain_codeset(kTextDomain, "UTF-8");
}

}  // namespace chirpomat
