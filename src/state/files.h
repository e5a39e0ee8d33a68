#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace chirpomat {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The whole of a regular file, refused with an IoError when it is anything
// else (a FIFO or a device could feed bytes for ever, a directory has none) or
// holds more than `limit` bytes. Nothing past `limit` + 1 bytes is read,
// whatever the file claims its size is.
std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::uintmax_t limit);

// A file that appears under its name only when commit() succeeds: until then
// the text goes to a temporary file beside it, removed again if the writer is
// dropped, so a failed command never leaves a half-written file behind.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    void commit();
    // The temporary file's descriptor, for a writer that does its own I/O
    // instead of write(); it stays open until commit() or the end.
    int descriptor() const;

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    FilePtr file_;
};

// Writes `bytes` as the whole of `target`, atomically.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace chirpomat
