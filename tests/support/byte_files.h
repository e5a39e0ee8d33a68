#pragma once

#include <filesystem>
#include <string>

#include "support/midi_bytes.h"

namespace chirpomat::test {

// Writes `bytes` as the whole of the file at `path`; throws std::runtime_error if it cannot.
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

// The whole file at `path`; throws std::runtime_error if it cannot be read.
Bytes readBytes(const std::filesystem::path& path);

// The whole file at `path` as text, its bytes unchanged.
std::string readText(const std::filesystem::path& path);

}  // namespace chirpomat::test
