#include "base/atomic_file.h"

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

// The temporary name's pattern beside `destination`. The suffix mkstemp
// fills in must not make the name longer than a name may be, so a long
// name gives up its end to it.
std::string temporaryPattern(const std::filesystem::path& destination) {
    constexpr std::string_view kSuffix = ".XXXXXX";
    std::string name = destination.filename().string();
    if (name.size() + kSuffix.size() > NAME_MAX) name.resize(NAME_MAX - kSuffix.size());
    return (destination.parent_path() / (name + std::string(kSuffix))).string();
}

// Opens a FIFO, a character device or a socket for writing as it stands.
int openStream(const std::filesystem::path& destination, unsigned mode,
               const std::filesystem::path& target) {
    if (S_ISSOCK(mode)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = destination.string();
        if (name.size() >= sizeof address.sun_path) throw IoError::fromErrno(ENAMETOOLONG, target);
        std::copy(name.begin(), name.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw IoError::fromErrno(errno, target);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int code = errno;
            ::close(fd);
            throw IoError::fromErrno(code, target);
        }
        return fd;
    }
    // Without O_NONBLOCK a FIFO nobody reads would keep the command waiting
    // for ever; with it, the open fails at once instead.
    const int fd = ::open(destination.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(mode)) {
            throw IoError(trFormat("Cannot write {}: nothing is reading from this FIFO",
                                   {escapeUnprintable(target.string())}));
        }
        throw IoError::fromErrno(errno, target);
    }
    // The writes themselves wait for the reader as a pipe's writer should.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int code = errno;
        ::close(fd);
        throw IoError::fromErrno(code, target);
    }
    return fd;
}

// Gives the temporary file what the file it replaces has, or the usual mode
// of a new file. An owner or group the process may not give is left as it
// is: only the superuser can give a file away.
void takeOverAttributes(int fd, const struct stat* replaced) {
    if (replaced == nullptr) {
        // mkstemp makes the file private; a new file should get the usual mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return;
    }
    struct stat made {};
    if (::fstat(fd, &made) == 0 &&
        (made.st_uid != replaced->st_uid || made.st_gid != replaced->st_gid)) {
        // Changing the owner clears the set-id bits, so the mode comes after.
        [[maybe_unused]] const int ignored = ::fchown(fd, replaced->st_uid, replaced->st_gid);
    }
    ::fchmod(fd, replaced->st_mode & 07777);
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target)
    : target_(std::move(target)), destination_(followLinks(target_)) {
    struct stat existing {};
    const bool exists = ::stat(destination_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw IoError::fromErrno(EISDIR, target_);
    const int standard = standardStreamOf(target_);
    if (standard >= 0 || (exists && isStreamFile(existing.st_mode))) {
        const int fd = standard >= 0 ? ::fcntl(standard, F_DUPFD_CLOEXEC, 0)
                                     : openStream(destination_, existing.st_mode, target_);
        if (fd < 0) throw IoError::fromErrno(errno, target_);
        file_.reset(::fdopen(fd, "wb"));
        if (!file_) {
            const int code = errno;
            ::close(fd);
            throw IoError::fromErrno(code, target_);
        }
        return;
    }
    std::string pattern = temporaryPattern(destination_);
    // Listed as it is made, so an interrupt from now on removes it.
    int error = 0;
    const int fd = TemporaryFiles::instance().create(pattern, error);
    if (fd < 0) {
        if (error == ENOENT) {
            throw IoError::folderNotFound(target_, destination_.parent_path());
        }
        throw IoError::fromErrno(error, target_);
    }
    temp_ = std::move(pattern);
    takeOverAttributes(fd, exists ? &existing : nullptr);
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

namespace {

// Writes all of `bytes` to `fd`, whatever a signal or a short write does.
void writeAll(int fd, std::string_view bytes, const std::filesystem::path& target) {
    while (!bytes.empty()) {
        const ::ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno(errno, target);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void AtomicFile::write(std::string_view bytes) {
    if (!file_) throw IoError::fromErrno(EBADF, target_);
    // A stream gets its bytes at commit(), once every other output is ready.
    if (temp_.empty()) {
        writeAll(seekableDescriptor(), bytes, target_);
        return;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        throw IoError::fromErrno(errno != 0 ? errno : EIO, target_);
    }
}

int AtomicFile::seekableDescriptor() {
    if (!file_) throw IoError::fromErrno(EBADF, target_);
    if (!temp_.empty()) return ::fileno(file_.get());
    if (!spool_) {
        // Already gone from its folder, so it needs no cleaning up however the command ends.
        spool_.reset(std::tmpfile());
        if (!spool_) throw IoError::fromErrno(errno, target_);
    }
    return ::fileno(spool_.get());
}

void AtomicFile::passOnSpool() {
    const int from = ::fileno(spool_.get());
    if (::lseek(from, 0, SEEK_SET) != 0) throw IoError::fromErrno(errno, target_);
    std::vector<char> buffer(65536);
    for (;;) {
        const ::ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno(errno, target_);
        }
        if (n == 0) break;
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), file_.get()) !=
            static_cast<std::size_t>(n)) {
            throw IoError::fromErrno(errno != 0 ? errno : EIO, target_);
        }
    }
    spool_.reset();
}

void AtomicFile::finishWriting() {
    if (!file_) throw IoError::fromErrno(EBADF, target_);
    if (spool_) passOnSpool();
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0) throw IoError::fromErrno(errno != 0 ? errno : EIO, target_);
}

AtomicFile::Placement AtomicFile::place() {
    // A stream has had every byte once the close went through.
    if (temp_.empty()) return Placement::streamed;
    bool existed = false;
    struct stat old {};
    if (::lstat(destination_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Swapped rather than renamed over, the old file stays to be put back.
        const int error = TemporaryFiles::instance().exchange(temp_, destination_);
        if (error == 0) return Placement::exchanged;
        if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP && error != ENOENT) {
            throw IoError::fromErrno(error, target_);
        }
        existed = error != ENOENT;
    }
    const int error = TemporaryFiles::instance().publish(temp_, destination_);
    if (error == ENOENT) throw IoError::folderNotFound(target_, destination_.parent_path());
    if (error != 0) throw IoError::fromErrno(error, target_);
    temp_.clear();
    return existed ? Placement::replaced : Placement::created;
}

void AtomicFile::takeBack(Placement placement) noexcept {
    switch (placement) {
        case Placement::exchanged:
            // Should the swap back fail, a rename still brings the old file back.
            if (TemporaryFiles::instance().exchange(temp_, destination_) != 0 &&
                TemporaryFiles::instance().publish(temp_, destination_) == 0) {
                temp_.clear();
                return;
            }
            TemporaryFiles::instance().discard(temp_);
            temp_.clear();
            return;
        case Placement::created:
            ::unlink(destination_.c_str());
            return;
        case Placement::streamed:
        case Placement::replaced:
            return;
    }
}

void AtomicFile::forgetReplaced() noexcept {
    if (temp_.empty()) return;
    TemporaryFiles::instance().discard(temp_);
    temp_.clear();
}

void AtomicFile::commit() {
    finishWriting();
    if (temp_.empty()) return;
    const int error = TemporaryFiles::instance().publish(temp_, destination_);
    if (error == ENOENT) throw IoError::folderNotFound(target_, destination_.parent_path());
    if (error != 0) throw IoError::fromErrno(error, target_);
    temp_.clear();
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

}  // namespace chirpomat
