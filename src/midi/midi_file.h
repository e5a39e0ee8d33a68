#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace chirpomat {

// Largest song read; the whole song is held in memory while it is read.
inline constexpr std::uintmax_t kMaxSongBytes = 64 * 1024 * 1024;

// Whether `path` names a regular file, links followed, that starts as every
// Standard MIDI File does. Anything that cannot be read is no song.
bool startsAsMidiFile(const std::filesystem::path& path);

// The song being read, one byte at a time. The file is read into memory once,
// so every pass of a command reads the same song even if the file changes
// meanwhile, and every byte still comes through readChar() or readByte(), which throw
// at the end of the song.
class MidiFile {
public:
    MidiFile() = default;
    // A song already in memory, taken as it is.
    explicit MidiFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // A song a person handed over, named `shownName` in messages: bytes that
    // do not start with "MThd" throw Error "NAME: not a MIDI file". Every
    // front end refuses a song this one way, before reading anything else.
    static MidiFile checked(std::vector<std::uint8_t> bytes, std::string_view shownName);
    // The song in a regular file of at most kMaxSongBytes, checked as above
    // under its path, unprintable bytes escaped.
    static MidiFile load(const std::filesystem::path& path);

    // The next byte as text (chunk types, text events).
    char readChar() { return static_cast<char>(next()); }
    // The next byte as a number, 0 to 255.
    std::uint8_t readByte() { return next(); }
    // Passes over `count` bytes; throws like readChar() when the song ends first.
    void skip(std::uint64_t count);
    // Bytes consumed since the start.
    std::uint64_t position() const { return pos_; }
    // Back to the first byte, for the next pass over the same song.
    void rewind() { pos_ = 0; }

    // The whole song, whatever has been read of it.
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // Puts another song in place of this one and rewinds to its start.
    void replace(std::vector<std::uint8_t> bytes);

private:
    std::uint8_t next();

    std::vector<std::uint8_t> bytes_;
    std::size_t pos_ = 0;  // index of the next byte to read
};

}  // namespace chirpomat
