/*
 * Records the current folder as a sorted map from name to content, and makes a folder immutable
 * for a while. The snapshot walks the tree and describes each entry as text, so maps compare with
 * ==. ImmutableFolder keeps one descriptor open from constructor to destructor and changes the
 * flag through it.
 */
#include "support/folder_state.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/byte_files.h"

namespace chirpomat::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> folderSnapshot() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        const std::string name = entry.path().lexically_normal().string();
        if (name == "out.txt" || name == "err.txt") continue;
        // Links are tested first because is_regular_file and is_directory follow a link to its
        // target.
        if (entry.is_symlink()) {
            files[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            files[name] =
                "mode " + std::to_string(info.st_mode & 07777) + ": " + readText(entry.path());
        } else if (entry.is_directory()) {
            files[name] = "(a folder)";
        } else {
            files[name] = "(not a regular file)";
        }
    }
    return files;
}

ImmutableFolder::ImmutableFolder(const fs::path& folder)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    int flags = 0;
    // On failure set_ stays false, and the destructor then only closes the descriptor.
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
    flags |= FS_IMMUTABLE_FL;
    set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
}

ImmutableFolder::~ImmutableFolder() {
    int flags = 0;
    // The flags are read afresh so that clearing one bit keeps the others as they are now.
    if (set_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace chirpomat::test
