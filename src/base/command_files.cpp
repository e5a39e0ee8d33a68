#include "base/command_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/translation.h"

namespace chirpomat {
namespace {

namespace fs = std::filesystem;

// `path` made absolute and lexically normal, its links followed as far as
// they lead.
fs::path absoluteFollowed(const fs::path& path) {
    fs::path followed = path;
    try {
        followed = followLinks(path);
    } catch (const IoError&) {
        // A loop of links is compared by its own name.
    }
    // Made absolute first: a relative name none of whose parts exist yet
    // would otherwise come back relative.
    std::error_code error;
    return fs::absolute(followed, error).lexically_normal();
}

// `absolute` with the links among its folders followed too, as far as they
// are there.
fs::path canonicalOrAsIs(const fs::path& absolute) {
    std::error_code error;
    fs::path result = fs::weakly_canonical(absolute, error);
    return error ? absolute : result;
}

// The normal paths of files that are not there. Following the links of a
// path stats each of its folders, and a batch's outputs share a folder or
// two, so each folder is made normal once.
class MissingFilePaths {
public:
    // `statError`: why stat() found no file at `path`.
    std::string of(const fs::path& path, int statError) {
        const fs::path absolute = absoluteFollowed(path);
        const fs::path name = absolute.filename();
        // A file the system could not look at may be there after all, so
        // its folder does not stand for it.
        const bool missing = statError == ENOENT || statError == ENOTDIR;
        if (!missing || name.empty() || name == "." || name == "..") {
            return canonicalOrAsIs(absolute).string();
        }
        const auto [folder, fresh] = folders_.try_emplace(absolute.parent_path().string());
        if (fresh) folder->second = canonicalOrAsIs(absolute.parent_path());
        return (folder->second / name).string();
    }

private:
    std::unordered_map<std::string, fs::path> folders_;  // a folder's absolute path → made normal
};

// What makes two command files one file: the device and inode of a file
// that is there, else the path it would be made at. A file that is there and
// one that is not are never one, as making the second would not touch the
// first.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool characterDevice = false;
    std::string path;  // made normal; only for a file that is not there

    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
               a.path == b.path;
    }
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const {
        if (!id.exists) return std::hash<std::string>{}(id.path);
        const auto device = static_cast<std::uint64_t>(id.device);
        return std::hash<std::uint64_t>{}((device * 0x9E3779B97F4A7C15U) ^
                                          static_cast<std::uint64_t>(id.inode));
    }
};

// One stat for a file that is there; only the path of one that is not is
// made normal.
FileIdentity identityOf(const fs::path& path, MissingFilePaths& missing) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return {true, info.st_dev, info.st_ino, S_ISCHR(info.st_mode), {}};
    }
    return {false, 0, 0, false, missing.of(path, errno)};
}

// Whether one command may not have both of two files that are one: at least
// one is written, unless both are written onto a character device.
bool clash(const CommandFile& a, const CommandFile& b, bool characterDevice) {
    if (!a.written && !b.written) return false;
    return !(a.written && b.written && characterDevice);
}

using FilePair = std::pair<std::size_t, std::size_t>;

// Among the places in `files` of one file, given in increasing order by
// `group`, the first pair that clashes: the least first place, then the
// least second.
std::optional<FilePair> firstClash(std::span<const CommandFile> files,
                                   std::span<const std::size_t> group, bool characterDevice) {
    // Whether a pair clashes depends on which of the two are written, so the
    // first partner of a place is the next written or the next read file
    // after it; found from the back, each place is looked at once.
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t nextWritten = kNone;
    std::size_t nextRead = kNone;
    std::optional<FilePair> first;
    for (std::size_t k = group.size(); k-- > 0;) {
        const std::size_t i = group[k];
        std::size_t partner = kNone;
        for (const std::size_t j : {nextWritten, nextRead}) {
            if (j < partner && clash(files[i], files[j], characterDevice)) partner = j;
        }
        if (partner != kNone) first = FilePair{i, partner};
        (files[i].written ? nextWritten : nextRead) = i;
    }
    return first;
}

}  // namespace

bool isSameFile(const fs::path& a, const fs::path& b) {
    MissingFilePaths missing;
    return identityOf(a, missing) == identityOf(b, missing);
}

void refuseSharedFiles(std::span<const CommandFile> files) {
    // Each file is looked at once and grouped by its identity, so a batch of
    // many songs is checked in the time it takes to list them.
    std::unordered_map<FileIdentity, std::vector<std::size_t>, FileIdentityHash> places;
    places.reserve(files.size());
    MissingFilePaths missing;
    for (std::size_t i = 0; i < files.size(); ++i) {
        places[identityOf(files[i].path, missing)].push_back(i);
    }
    std::optional<FilePair> first;
    for (const auto& [identity, group] : places) {
        if (group.size() < 2) continue;
        const std::optional<FilePair> pair = firstClash(files, group, identity.characterDevice);
        if (pair && (!first || *pair < *first)) first = pair;
    }
    if (!first) return;
    throw SameFileError(trFormat("{} and {} are the same file",
                                 {files[first->first].label, files[first->second].label}));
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
