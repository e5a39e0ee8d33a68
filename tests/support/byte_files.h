#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/midi_bytes.h"

namespace chirpomat::test {

// Writes `bytes` as the whole of the file at `path`; throws std::runtime_error if it cannot.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

// The whole file at `path`; throws std::runtime_error if it cannot be read.
Bytes readBytes(const std::filesystem::path& path);

// The whole file at `path` as text, its bytes unchanged.
std::string readText(const std::filesystem::path& path);

// Writes `text` to `path` as it stands, replacing the file.
void writeText(const std::filesystem::path& path, std::string_view text);

// Copies `song` into the current directory under its own name, unless it is
// there already, and returns that name. The window's Convert writes the
// song's settings beside the song, which must not land among the test data.
std::string copyHere(const std::filesystem::path& song);

}  // namespace chirpomat::test
