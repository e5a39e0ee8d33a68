#pragma once

#include <cstddef>
#include <string_view>

namespace chirpomat {

// Length of the valid UTF-8 sequence that starts `text` (1 for ASCII), 0 when
// none does: a stray byte, an overlong form, a surrogate or a code past U+10FFFF.
std::size_t utf8SequenceLength(std::string_view text);

// Whether the sequence of `length` bytes starting `text` is a C1 control
// character (U+0080 to U+009F), which shows as nothing.
inline bool isUtf8C1Control(std::string_view text, std::size_t length) {
    return length == 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
           static_cast<unsigned char>(text[1]) <= 0x9F;
}

}  // namespace chirpomat
