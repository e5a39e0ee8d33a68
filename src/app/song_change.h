#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace chirpomat {

// What tells one version of a file from the next without reading it: a file
// written in place changes its size or times, one renamed over it its inode.
struct FileStamp {
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    std::uintmax_t size = 0;
    std::int64_t modifiedNanos = 0;
    std::int64_t changedNanos = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path`, following links; none when there is no file there.
std::optional<FileStamp> fileStamp(const std::filesystem::path& path);

// What the window does after the song changed on disk.
struct SongChangeOutcome {
    // A new result was converted: the Result window shows and plays it.
    bool converted = false;
    // The song could not be read yet: look again after this long.
    std::optional<std::chrono::milliseconds> lookAgainIn;
};

}  // namespace chirpomat
