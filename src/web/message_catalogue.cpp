#include "message_catalogue.h"

#include <libintl.h>

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/errors.h"

// emscripten's C library finds a catalogue by mapping its file, which the
// browser cannot do; so the page hands the catalogue over as bytes, and the
// lookups the core's translation makes are answered here, in its place.

namespace chirpomat::web {
namespace {

// One language's texts, as the page handed them over.
struct Catalogue {
    std::unordered_map<std::string, std::string> texts;  // msgid (with its plural) to msgstr
    bool russianPlurals = false;                         // three forms, as Russian counts
};

// The page runs on one thread; the lock only keeps the lookups honest.
struct Current {
    std::mutex lock;      // guards `catalogue`
    Catalogue catalogue;  // the catalogue in use; empty: the originals
};

Current& current() {
    static Current shared;
    return shared;
}

std::uint32_t wordAt(std::span<const std::uint8_t> mo, std::size_t at, bool swapped) {
    if (at + 4 > mo.size()) throw Error("the catalogue is cut short");
    std::uint32_t word = 0;
    std::memcpy(&word, mo.data() + at, 4);
    return swapped ? __builtin_bswap32(word) : word;
}

std::string stringAt(std::span<const std::uint8_t> mo, std::size_t table, std::uint32_t index,
                     bool swapped) {
    const std::size_t entry = table + std::size_t{index} * 8;
    const std::uint32_t length = wordAt(mo, entry, swapped);
    const std::uint32_t offset = wordAt(mo, entry + 4, swapped);
    if (std::size_t{offset} + length > mo.size()) throw Error("the catalogue is cut short");
    return std::string(reinterpret_cast<const char*>(mo.data()) + offset, length);
}

// The index among a text's forms that `n` takes.
unsigned long formFor(bool russian, unsigned long n) {
    if (!russian) return n == 1 ? 0 : 1;
    if (n % 10 == 1 && n % 100 != 11) return 0;
    if (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 10 || n % 100 >= 20)) return 1;
    return 2;
}

// The `form`th of the forms a catalogue keeps separated by nulls.
const char* nthForm(const std::string& forms, unsigned long form) {
    std::size_t at = 0;
    for (unsigned long i = 0; i < form; ++i) {
        const std::size_t end = forms.find('\0', at);
        if (end == std::string::npos) return nullptr;
        at = end + 1;
    }
    return at < forms.size() ? forms.c_str() + at : nullptr;
}

}  // namespace

void useCatalogue(std::span<const std::uint8_t> mo, std::string_view language) {
    constexpr std::uint32_t kMagic = 0x950412de;
    const bool swapped = wordAt(mo, 0, false) != kMagic;
    if (wordAt(mo, 0, swapped) != kMagic) throw Error("not a compiled catalogue");
    const std::uint32_t count = wordAt(mo, 8, swapped);
    const std::uint32_t originals = wordAt(mo, 12, swapped);
    const std::uint32_t translations = wordAt(mo, 16, swapped);
    Catalogue catalogue;
    catalogue.russianPlurals = language == "ru";
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string original = stringAt(mo, originals, i, swapped);
        if (original.empty()) continue;  // the header
        catalogue.texts.emplace(std::move(original), stringAt(mo, translations, i, swapped));
    }
    const std::lock_guard held(current().lock);
    current().catalogue = std::move(catalogue);
}

}  // namespace chirpomat::web

using chirpomat::web::current;

// The entries of GNU gettext the core's translation calls. The strings handed
// back live as long as the catalogue, which the page sets once, at its start.
extern "C" char* dgettext(const char*, const char* text) {
    const std::lock_guard held(current().lock);
    const auto& texts = current().catalogue.texts;
    const auto found = texts.find(text);
    if (found == texts.end() || found->second.empty()) return const_cast<char*>(text);
    return const_cast<char*>(found->second.c_str());
}

extern "C" char* dngettext(const char*, const char* one, const char* other, unsigned long n) {
    const std::lock_guard held(current().lock);
    const auto& catalogue = current().catalogue;
    std::string key(one);
    key += '\0';
    key += other;
    const auto found = catalogue.texts.find(key);
    if (found != catalogue.texts.end()) {
        if (const char* form = chirpomat::web::nthForm(
                found->second, chirpomat::web::formFor(catalogue.russianPlurals, n));
            form && *form) {
            return const_cast<char*>(form);
        }
    }
    return const_cast<char*>(n == 1 ? one : other);
}

extern "C" char* bindtextdomain(const char* domain, const char*) {
    return const_cast<char*>(domain);
}

extern "C" char* bind_textdomain_codeset(const char*, const char* codeset) {
    return const_cast<char*>(codeset);
}
