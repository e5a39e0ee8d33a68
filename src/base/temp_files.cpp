/*
 * Keeps one process-wide list of temporary files, so that an interrupt can delete the unfinished
 * ones. A path enters the list in create and leaves it through publish, discard or removeAll. One
 * mutex covers both the file operation and the list change, so removeAll never meets a file that
 * exists but is not yet listed.
 */
#include "base/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace chirpomat {

TemporaryFiles& TemporaryFiles::instance() {
    static TemporaryFiles registry;
    return registry;
}

int TemporaryFiles::create(std::string& pattern, int& error) {
    const std::lock_guard lock(mutex_);
    // mkstemp writes the chosen name into `pattern`, which must end in XXXXXX.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = errno;
        return -1;
    }
    try {
        paths_.emplace_back(pattern);
    } catch (...) {
        // Unlisted, the file could outlive an interrupt; it must not exist.
        ::close(fd);
        ::unlink(pattern.c_str());
        throw;
    }
    error = 0;
    return fd;
}

int TemporaryFiles::publish(const std::filesystem::path& temp,
                            const std::filesystem::path& target) {
    const std::lock_guard lock(mutex_);
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    // After a failed rename the file stays listed, so discard can still remove it.
    if (ec) return ec.value();
    std::erase(paths_, temp);
    return 0;
}

int TemporaryFiles::exchange(const std::filesystem::path& temp,
                             const std::filesystem::path& target) {
#ifdef RENAME_EXCHANGE
    // The list is left alone: after the swap `temp` names the former target, which discard or
    // removeAll would then delete.
    const std::lock_guard lock(mutex_);
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
        return errno;
    }
    return 0;
#else
    // The page's in-memory files have no swap; the caller renames instead.
    (void)temp;
    (void)target;
    return ENOSYS;
#endif
}

void TemporaryFiles::discard(const std::filesystem::path& temp) {
    const std::lock_guard lock(mutex_);
    const auto listed = std::find(paths_.begin(), paths_.end(), temp);
    // An unlisted name may by now belong to another writer's file.
    if (listed == paths_.end()) return;
    ::unlink(temp.c_str());
    paths_.erase(listed);
}

std::unique_lock<std::mutex> TemporaryFiles::removeAll() {
    std::unique_lock lock(mutex_);
    for (const auto& path : paths_) ::unlink(path.c_str());
    paths_.clear();
    // The other methods block for as long as the caller holds this lock.
    return lock;
}

}  // namespace chirpomat
