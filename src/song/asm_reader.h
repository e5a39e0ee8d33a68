#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/errors.h"
#include "song/converted_song.h"

namespace chirpomat {

// The largest music.asm read: far more than any song the player's memory holds.
inline constexpr std::uintmax_t kMaxConvertedSongBytes = 64 * 1024 * 1024;

// A music.asm not laid out as Chirpomat writes it. The text reads
// "FILE:LINE: what was expected there", lines counted from 1.
class SongFormatError : public Error {
public:
    using Error::Error;
};

// The song in `text`, a music.asm in either directive form (db/dw or
// .byte/.word) with lines ending in CR LF or LF; a UTF-8 byte-order mark at
// its start is passed over. `fileName` starts every
// error message. Throws SongFormatError for anything else.
ConvertedSong readConvertedSong(std::string_view text, std::string_view fileName);

// The song in the music.asm at `path`, named in errors as `path` is spelled.
// Throws IoError when the file cannot be read or holds more than
// kMaxConvertedSongBytes, SongFormatError when it is not laid out as
// Chirpomat writes it.
ConvertedSong loadConvertedSong(const std::filesystem::path& path);

}  // namespace chirpomat
