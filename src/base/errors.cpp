#include "base/errors.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace chirpomat {
namespace {

// Length of the valid UTF-8 sequence starting `text`, 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool c1Control = code >= 0x80 && code <= 0x9F;
    if (overlong || surrogate || c1Control || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

IoError IoError::fileNotFound(const std::filesystem::path& path, FileRole role) {
    const std::string shown = escapeUnprintable(path.string());
    if (role == FileRole::song) return IoError(trFormat("File not found: the song {}", {shown}));
    return IoError(trFormat("File not found: {}", {shown}));
}

IoError IoError::folderNotFound(const std::filesystem::path& output,
                                const std::filesystem::path& folder) {
    return IoError(trFormat("File not found: the folder {} for the output {}",
                            {escapeUnprintable(folder.empty() ? "." : folder.string()),
                             escapeUnprintable(output.string())}));
}

IoError IoError::fromErrno(int code, const std::filesystem::path& path, FileRole role) {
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
    if (i == text.size()) throw ConvertError(text);
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw ConvertError(text);
        value = value * 10 + (c - '0');
        if (value > std::int64_t{INT32_MAX} + 1) throw ConvertError(text);
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) throw ConvertError(text);
    return static_cast<int>(value);
}

std::string escapeUnprintable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        std::size_t keep = 0;
        if (c >= 0x20 && c < 0x7F) {
            keep = 1;
        } else if (c >= 0x80) {
            keep = utf8SequenceLength(text);
        }
        if (keep > 0) {
            out.append(text.substr(0, keep));
            text.remove_prefix(keep);
            continue;
        }
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        text.remove_prefix(1);
    }
    return out;
}

}  // namespace chirpomat
