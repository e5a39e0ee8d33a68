#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace chirpomat {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The whole of a regular file, refused with an IoError when it is anything
// else (a FIFO or a device could feed bytes for ever, a directory has none) or
// holds more than `limit` bytes. Nothing past `limit` + 1 bytes is read,
// whatever the file claims its size is.
// `role` tells a missing file's message what the file was to the command.
std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::uintmax_t limit,
                                          FileRole role = FileRole::file);

// The file that writing to `path` reaches: a symbolic link is followed,
// link after link, to the name it points at, which may not exist yet. Any
// other name comes back as it is.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Whether a file of this mode is a stream that takes bytes as they come (a
// character device, a FIFO, a socket) rather than a file that keeps them:
// such a file is written to, never replaced.
bool isStreamFile(unsigned mode);

// The descriptor of standard output or standard error when `path` is a link
// to the very file it writes to (/dev/stdout, /dev/fd/2); -1 otherwise. Such a file is written
// through that descriptor, where its offset is, rather than replaced under the shell's feet.
int standardStreamOf(const std::filesystem::path& path);

}  // namespace chirpomat
