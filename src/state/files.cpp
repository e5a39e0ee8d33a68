#include "state/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "state/errors.h"

namespace chirpomat {

FilePtr openForReading(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw IoError::fromErrno(errno);
    return FilePtr(f);
}

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::uintmax_t limit) {
    FilePtr f = openForReading(path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
        if (n == 0) break;
        if (bytes.size() + n > limit) {
            throw IoError("File too large: " + path.string() + " holds more than " +
                          std::to_string(limit) + " bytes");
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (std::ferror(f.get())) throw IoError::fromErrno(errno != 0 ? errno : EIO);
    return bytes;
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
    std::string pattern = target_.string() + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw IoError::fromErrno(errno);
    temp_ = pattern;
    // mkstemp makes the file private; the result should get the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_.reset(::fdopen(fd, "wb"));
    if (!file_) {
        const int code = errno;
        ::close(fd);
        std::filesystem::remove(temp_);
        throw IoError::fromErrno(code);
    }
}

AtomicFile::~AtomicFile() {
    if (!temp_.empty()) {
        file_.reset();
        std::error_code ignored;
        std::filesystem::remove(temp_, ignored);
    }
}

void AtomicFile::write(std::string_view bytes) {
    if (!file_) throw IoError::fromErrno(EBADF);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
        throw IoError::fromErrno(errno != 0 ? errno : EIO);
    }
}

void AtomicFile::commit() {
    if (!file_) throw IoError::fromErrno(EBADF);
    std::FILE* f = file_.release();
    if (std::fclose(f) != 0) throw IoError::fromErrno(errno != 0 ? errno : EIO);
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) throw IoError::fromErrno(ec.value());
    temp_.clear();
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes) {
    AtomicFile file(target);
    file.write(bytes);
    file.commit();
}

}  // namespace chirpomat
