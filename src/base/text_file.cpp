/*
 * Converts between code page 1251 text files and UTF-8 lines. Reading loads the whole file, up to
 * a size cap, and splits it in memory; appending encodes all lines before a single write.
 */
#include "base/text_file.h"

#include <cerrno>
#include <cstdint>

#include "base/cp1251.h"
#include "base/errors.h"
#include "base/files.h"

namespace chirpomat {

namespace {
// Settings and templates are small text files; anything larger is not one.
constexpr std::uintmax_t kMaxTextFileBytes = std::uintmax_t{16} * 1024 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
}  // namespace

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

std::vector<std::string> readTextLines(const std::filesystem::path& path) {
    const auto bytes = readRegularFile(path, kMaxTextFileBytes);
    std::vector<std::string> lines;
    std::string_view rest = withoutByteOrderMark(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // A final line end adds no empty line, but an unterminated last line counts: "a\r\n\nb" gives
    // "a", "" and "b".
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(cp1251ToUtf8(line));
    }
    return lines;
}

std::string encodeTextLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += utf8ToCp1251Lossy(line);
        out += "\r\n";
    }
    return out;
}

void appendTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    // Encoded before the file is opened, so an exception here leaves no newly created empty file.
    const std::string bytes = encodeTextLines(lines);
    std::FILE* raw = std::fopen(path.c_str(), "ab");
    if (raw == nullptr) throw IoError::fromErrno(errno, path);
    FilePtr file(raw);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        throw IoError::fromErrno(errno != 0 ? errno : EIO, path);
    }
    // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
    // release() gives up ownership, or FilePtr would close the stream a second time.
    if (std::fclose(file.release()) != 0) throw IoError::fromErrno(errno != 0 ? errno : EIO, path);
}

}  // namespace chirpomat
