#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chirpomat {

// The program keeps text in UTF-8; its files and the byte-wise rules of the
// voice-line reader work in Windows code page 1251.
std::string cp1251ToUtf8(std::string_view bytes);
// nullopt when some character has no place in code page 1251.
std::optional<std::string> utf8ToCp1251(std::string_view text);
// Characters without a place in code page 1251 become '?', as Windows does
// when it narrows text.
std::string utf8ToCp1251Lossy(std::string_view text);

}  // namespace chirpomat
