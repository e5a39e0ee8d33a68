#pragma once

#include <filesystem>

namespace chirpomat {

// Writes the format-0 song that converting a format-1 `song` reads, to `out`,
// atomically. A song whose header does not say format 1 is refused with an
// Error and nothing is written.
void mergeSongFile(const std::filesystem::path& song, const std::filesystem::path& out);

}  // namespace chirpomat
