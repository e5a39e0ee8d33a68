#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace chirpomat::web {

// Makes the compiled catalogue `mo` (a GNU .mo file, as msgfmt writes it) the
// one every text is looked up in, counting plurals as `language` ("en" or
// "ru") does. Without one every text is its original. Throws Error for bytes
// that are not a catalogue.
void useCatalogue(std::span<const std::uint8_t> mo, std::string_view language);

}  // namespace chirpomat::web
