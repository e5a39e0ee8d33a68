/*
 * Builds the translated messages of failures and reads decimal integers strictly. File names and
 * refused input pass through escapeUnprintable before they enter a message, so control bytes in
 * them reach the user as visible text. The factories return their IoError and leave the throw to
 * the caller, while parseInteger throws ConvertError itself.
 */
#include "base/errors.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/utf8.h"

namespace chirpomat {

IoError IoError::fileNotFound(const std::filesystem::path& path, FileRole role) {
    const std::string shown = escapeUnprintable(path.string());
    if (role == FileRole::song) return IoError(trFormat("File not found: the song {}", {shown}));
    return IoError(trFormat("File not found: {}", {shown}));
}

IoError IoError::folderNotFound(const std::filesystem::path& output,
                                const std::filesystem::path& folder) {
    // An empty folder, which a bare output name has as its parent, is shown as ".".
    return IoError(trFormat("File not found: the folder {} for the output {}",
                            {escapeUnprintable(folder.empty() ? "." : folder.string()),
                             escapeUnprintable(output.string())}));
}

IoError IoError::fromErrno(int code, const std::filesystem::path& path, FileRole role) {
    // `role` matters only for ENOENT; other codes get the numbered message.
    if (code == ENOENT) return fileNotFound(path, role);
    return IoError(
        trFormat("I/O error {}: {}: {}",
                 {std::to_string(code), escapeUnprintable(path.string()), std::strerror(code)}));
}

ConvertError::ConvertError(std::string_view text)
    : Error(trFormat("'{}' is not a valid integer value", {escapeUnprintable(text)})) {}

int parseInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Empty text or a lone sign has no digits.
    if (i == text.size()) throw ConvertError(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw ConvertError(text);
        value = value * 10 + (c - '0');
        // Checking after each digit keeps the next multiplication far inside 64 bits. The extra
        // one admits 2147483648, needed for "-2147483648"; without a minus the range check below
        // refuses it.
        if (value > std::int64_t{INT32_MAX} + 1) throw ConvertError(text);
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) throw ConvertError(text);
    return static_cast<int>(value);
}

std::string escapeUnprintable(std::string_view text) {
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        std::size_t keep = 0;
        if (c >= 0x20 && c < 0x7F) {
            keep = 1;
        } else if (c >= 0x80) {
            keep = utf8SequenceLength(text);
            // A C1 control is well-formed UTF-8 but does not show, so it is escaped too.
            if (isUtf8C1Control(text, keep)) keep = 0;
        }
        if (keep > 0) {
            out.append(text.substr(0, keep));
            text.remove_prefix(keep);
            continue;
        }
        // One byte is escaped per pass and the next is judged afresh: 0x1B gives \x1b.
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        text.remove_prefix(1);
    }
    return out;
}

}  // namespace chirpomat
