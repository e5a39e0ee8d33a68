#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace chirpomat::test {

using Bytes = std::vector<std::uint8_t>;

// Variable-length number as a MIDI file writes it.
Bytes vlq(std::uint32_t value);

// A Standard MIDI File: header of `format` and `division`, then one MTrk
// chunk per track body (each body as raw event bytes).
Bytes smf(int format, int division, const std::vector<Bytes>& tracks);

// Joins byte pieces.
Bytes cat(std::initializer_list<Bytes> parts);

void writeBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes readBytes(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);

// A fresh directory made the current one for the life of the object, so the
// program's fixed file names (set.txt, music.asm, ...) land there.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace chirpomat::test
