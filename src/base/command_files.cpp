#include "base/command_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/files.h"
#include "base/translation.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

// `path` made absolute and normal, its links followed as far as they lead.
fs::path normalised(const fs::path& path) {
    fs::path followed = path;
    try {
        followed = followLinks(path);
    } catch (const IoError&) {
        // A loop of links is compared by its own name.
    }
    // Made absolute first: a relative name none of whose parts exist yet
    // would otherwise come back relative.
    std::error_code error;
    const fs::path absolute = fs::absolute(followed, error).lexically_normal();
    fs::path result = fs::weakly_canonical(absolute, error);
    return error ? absolute : result;
}

bool isCharacterDevice(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

}  // namespace

bool isSameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return normalised(a) == normalised(b);
}

void refuseSharedFiles(std::span<const CommandFile> files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            const CommandFile& a = files[i];
            const CommandFile& b = files[j];
            if (!a.written && !b.written) continue;
            if (!isSameFile(a.path, b.path)) continue;
            if (a.written && b.written && isCharacterDevice(a.path)) continue;
            throw SameFileError(trFormat("{} and {} are the same file", {a.label, b.label}));
        }
    }
}

void checkOutputPlace(std::string_view label, const fs::path& output) {
    if (standardStreamOf(output) >= 0) return;
    const fs::path destination = followLinks(output);
    struct stat info {};
    if (::stat(destination.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw Error(trFormat("{}: is a folder", {label}));
        if (isStreamFile(info.st_mode)) return;
    }
    const fs::path folder = destination.parent_path();
    const fs::path searched = folder.empty() ? fs::path(".") : folder;
    const std::string shownFolder = escapeUnprintable(searched.string());
    if (::stat(searched.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            throw Error(trFormat("{}: the folder {} does not exist", {label, shownFolder}));
        }
        throw Error(trFormat("{}: cannot write in the folder {}: {}",
                             {label, shownFolder, std::strerror(errno)}));
    }
    if (!S_ISDIR(info.st_mode)) {
        throw Error(trFormat("{}: {} is not a folder", {label, shownFolder}));
    }
    // The new file is made in the folder before it takes the name.
    if (::faccessat(AT_FDCWD, searched.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        throw Error(trFormat("{}: cannot write in the folder {}: {}",
                             {label, shownFolder, std::strerror(errno)}));
    }
}

std::string songLabel(const fs::path& song) {
    return trFormat("the song {}", {escapeUnprintable(song.string())});
}

std::string outputLabel(const fs::path& output) {
    return trFormat("the output {}", {escapeUnprintable(output.string())});
}

std::string optionLabel(std::string_view option, const fs::path& file) {
    return std::string(option) + ' ' + escapeUnprintable(file.string());
}

}  // namespace chirpomat
