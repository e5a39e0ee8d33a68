#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace chirpomat::test {

// The lines of a text the program writes with CR LF line ends, music.asm
// among them, without their ends. Anything after the last CR LF fails the
// test, since every line of those files is ended.
inline std::vector<std::string> splitCrlf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string_view::npos;
         start = pos + 2) {
        lines.emplace_back(text.substr(start, pos - start));
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

// Whether `text` has a letter of the Cyrillic alphabet (UTF-8 lead bytes 0xD0, 0xD1).
inline bool hasCyrillic(std::string_view text) {
    return text.find('\xD0') != std::string_view::npos ||
           text.find('\xD1') != std::string_view::npos;
}

}  // namespace chirpomat::test
