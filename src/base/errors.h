#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/translation.h"

namespace chirpomat {

// Every failure that ends a command travels as one of these; the window shows
// what() in its error box and the command line prints it, so the texts are the
// ones a user of the original program knows.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a file was to the command, so that "File not found" can say which
// file it missed.
enum class FileRole { file, song };

// A failing file operation: "File not found: NAME", "Read beyond end of
// file" or "I/O error N: FILE: REASON".
class IoError : public Error {
public:
    using Error::Error;
    static IoError fileNotFound(const std::filesystem::path& path, FileRole role = FileRole::file);
    // The folder an output was to be written in is not there.
    static IoError folderNotFound(const std::filesystem::path& output,
                                  const std::filesystem::path& folder);
    static IoError readBeyondEnd() { return IoError(tr("Read beyond end of file")); }
    // The runtime's number alone tells a person nothing, so the file and the
    // system's reason follow it.
    static IoError fromErrno(int code, const std::filesystem::path& path,
                             FileRole role = FileRole::file);
};

// A text that should have held an integer.
class ConvertError : public Error {
public:
    explicit ConvertError(std::string_view text);
};

// A conversion the program refuses because the song does not fit its tables.
class LimitError : public Error {
public:
    using Error::Error;
};

// Decimal integer as the edit boxes take it: an optional sign and digits, within
// 32 bits; anything else throws ConvertError with the text.
int parseInteger(std::string_view text);

// `text` with every byte that would not show as a character (controls, bytes
// outside valid UTF-8) written as \xNN, so a message never carries raw bytes
// to a terminal or a dialog.
std::string escapeUnprintable(std::string_view text);

}  // namespace chirpomat
