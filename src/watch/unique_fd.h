/*
 * Keeps a descriptor under one owner: a move hands it on and leaves -1 behind, which the
 * destructor skips.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace chirpomat {

// A file descriptor that is closed with the object that holds it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        // 0 is a valid descriptor, so only negative numbers mean none.
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        // Without this test, a self-move would close the descriptor and keep its stale number.
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace chirpomat
