#include "state/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "state/errors.h"
#include "state/temp_files.h"
#include "state/translation.h"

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

std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::uintmax_t limit) {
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
        throw IoError::fromErrno(code, path);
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

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    std::string pattern = target_.string() + ".XXXXXX";
    // Listed as it is made, so an interrupt from now on removes it.
    int error = 0;
    const int fd = TemporaryFiles::instance().create(pattern, error);
    if (fd < 0) throw IoError::fromErrno(error, target_);
    temp_ = std::move(pattern);
    // mkstemp makes the file private; the result should get the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_.reset(::fdopen(fd, "wb"));
    if (!file_) {
        const int code = errno;
        ::close(fd);
        TemporaryFiles::instance().discard(temp_);
        throw IoError::fromErrno(code, target_);
    }
}

AtomicFile::~AtomicFile() {
    if (!temp_.empty()) {
        file_.reset();
        TemporaryFiles::instance().discard(temp_);
    }
}

void AtomicFile::write(std::string_view bytes) {
    if (!file_) throw IoError::fromErrno(EBADF, target_);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        throw IoError::fromErrno(errno != 0 ? errno : EIO, target_);
    }
}

int AtomicFile::descriptor() const {
    if (!file_) throw IoError::fromErrno(EBADF, target_);
    return ::fileno(file_.get());
}

void AtomicFile::commit() {
    if (!file_) throw IoError::fromErrno(EBADF, target_);
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0) throw IoError::fromErrno(errno != 0 ? errno : EIO, target_);
    const int error = TemporaryFiles::instance().publish(temp_, target_);
    if (error != 0) throw IoError::fromErrno(error, target_);
    temp_.clear();
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

}  // namespace chirpomat
