#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace chirpomat {

// `text` without the UTF-8 byte-order mark that some editors put at the start
// of a file they save; the mark is no part of the first line.
std::string_view withoutByteOrderMark(std::string_view text);

// Lines of a code page 1251 text file, as UTF-8, a byte-order mark at its
// start left out. CR LF and LF both end a line. Throws IoError ("File not
// found" when it is missing).
std::vector<std::string> readTextLines(const std::filesystem::path& path);

// Encodes UTF-8 lines as code page 1251, each ended by CR LF; characters the
// code page cannot hold become '?'.
std::string encodeTextLines(const std::vector<std::string>& lines);

// Appends lines (already checked to fit code page 1251) to the file, creating
// it when it does not exist.
void appendTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace chirpomat
