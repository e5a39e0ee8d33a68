#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

#include "state/files.h"

namespace chirpomat {

// The song being read, one byte at a time. Reads are buffered, but every byte
// still comes through get() or geti(), which throw at the end of the file.
class MidiFile {
public:
    MidiFile() = default;
    explicit MidiFile(const std::filesystem::path& path) { open(path); }

    void open(const std::filesystem::path& path);
    void close();
    bool isOpen() const { return file_ != nullptr; }

    // The next byte as text (chunk types, text events).
    char get() { return static_cast<char>(next()); }
    // The next byte as a number, 0 to 255.
    std::uint8_t geti() { return next(); }
    // Passes over `count` bytes; throws like get() when the file ends first.
    void skip(std::uint64_t count);
    // Bytes consumed since open().
    std::uint64_t position() const { return consumed_ - (end_ - pos_); }

private:
    std::uint8_t next() {
        if (pos_ == end_) refill();
        return buffer_[pos_++];
    }
    void refill();

    FilePtr file_;
    std::array<std::uint8_t, 65536> buffer_{};
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t consumed_ = 0;  // bytes moved into the buffer so far
};

}  // namespace chirpomat
