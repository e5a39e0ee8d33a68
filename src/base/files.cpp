#include "base/files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/errors.h"
#include "base/temp_files.h"
#include "base/translation.h"

namespace chirpomat {

namespace {

// Closes a descriptor when the read is over, however it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::uintmax_t limit,
                                          FileRole role) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before the
    // file could even be looked at.
    const auto notRegular = [&] {
        return IoError(trFormat("Not a regular file: {}", {escapeUnprintable(path.string())}));
    };
    struct stat info {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        // A socket cannot be opened at all; it is refused for what it is.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw notRegular();
        throw IoError::fromErrno(code, path, role);
    }
    const Descriptor file(fd);
    if (::fstat(file.get(), &info) != 0) throw IoError::fromErrno(errno, path);
    if (!S_ISREG(info.st_mode)) throw notRegular();
    const auto tooLarge = [&] {
        return IoError(trFormat("File too large: {} holds more than {} bytes",
                                {escapeUnprintable(path.string()), std::to_string(limit)}));
    };
    if (static_cast<std::uintmax_t>(info.st_size) > limit) throw tooLarge();

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
        // One byte beyond the limit is enough to know the file grew past it.
        if (filled == bytes.size()) {
            if (bytes.size() > limit) throw tooLarge();
            bytes.resize(std::min<std::uintmax_t>(limit + 1, bytes.size() + 65536));
        }
        const ::ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno(errno, path);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    if (bytes.size() > limit) throw tooLarge();
    return bytes;
}

std::filesystem::path followLinks(const std::filesystem::path& path) {
    // As many links as the kernel itself follows before it gives up.
    constexpr int kMaxLinks = 40;
    std::filesystem::path at = path;
    for (int followed = 0;; ++followed) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        if (followed == kMaxLinks) throw IoError::fromErrno(ELOOP, path);
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(at, error);
        if (error) throw IoError::fromErrno(error.value(), path);
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
}

bool isStreamFile(unsigned mode) { return S_ISCHR(mode) || S_ISFIFO(mode) || S_ISSOCK(mode); }

int standardStreamOf(const std::filesystem::path& path) {
    // Only a link leads to the stream (/dev/stdout, /dev/fd/1): a file
    // named as itself is replaced even when the shell also sent output there.
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0 || !S_ISLNK(named.st_mode)) return -1;
    if (::stat(path.c_str(), &named) != 0) return -1;
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (::fstat(fd, &open) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
            return fd;
        }
    }
    return -1;
}

}  // namespace chirpomat
