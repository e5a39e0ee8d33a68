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

namespace {

// Runs `step`, its IoError headed by `label` when there is one.
template <typename Step>
auto underLabel(const std::string& label, Step step) {
    if (label.empty()) return step();
    try {
        return step();
    } catch (const IoError& e) {
        throw IoError(trFormat("{}: {}", {label, e.what()}));
    }
}

}  // namespace

AtomicFile& OutputSet::open(const std::filesystem::path& target, std::string label) {
    auto file = underLabel(label, [&] { return std::make_unique<AtomicFile>(target); });
    members_.push_back({std::move(file), std::move(label)});
    return *members_.back().file;
}

void OutputSet::add(const std::filesystem::path& target, std::string_view bytes,
                    std::string label) {
    AtomicFile& file = open(target, std::move(label));
    underLabel(members_.back().label, [&] { file.write(bytes); });
}

void OutputSet::commit() {
    // Regular files first: a disk that fills up as they are closed fails the
    // set before a stream has been given anything.
    for (const bool streams : {false, true}) {
        for (const Member& member : members_) {
            if (member.file->temp_.empty() != streams) continue;
            underLabel(member.label, [&] { member.file->finishWriting(); });
        }
    }
    std::vector<std::pair<AtomicFile*, AtomicFile::Placement>> placed;
    placed.reserve(members_.size());
    try {
        for (const Member& member : members_) {
            const AtomicFile::Placement placement =
                underLabel(member.label, [&] { return member.file->place(); });
            placed.emplace_back(member.file.get(), placement);
        }
    } catch (...) {
        for (auto at = placed.rbegin(); at != placed.rend(); ++at) at->first->takeBack(at->second);
        throw;
    }
    for (const auto& [file, placement] : placed) file->forgetReplaced();
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

}  // namespace chirpomat
