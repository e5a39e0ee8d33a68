#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace chirpomat {

// The temporary files that AtomicFile has made and not yet renamed or
// removed. A signal can end the process at any moment, from any thread, so
// the list must be reachable without any object of a command at hand; it is
// therefore the one process-wide registry. Every change to the list and to
// the files it names happens under one lock, so a file is never on disk
// without being listed, nor listed after it has become the finished file.
class TemporaryFiles {
public:
    // The registry of this process.
    static TemporaryFiles& instance();

    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

    // mkstemp(`pattern`) and the recording of the name it makes, as one step.
    // Returns the descriptor, or -1 with `error` set to the errno.
    int create(std::string& pattern, int& error);
    // Renames `temp` to `target` and, once that worked, forgets `temp`.
    // Returns the errno of a failed rename, 0 on success.
    int publish(const std::filesystem::path& temp, const std::filesystem::path& target);
    // Swaps what `temp` and `target` hold in one step, `temp` staying listed:
    // after it, `temp` holds the file `target` was, to put back or remove.
    // Returns the errno of a failed swap (EINVAL where the file system cannot
    // swap), 0 on success.
    int exchange(const std::filesystem::path& temp, const std::filesystem::path& target);
    // Removes `temp` if it is still listed, and forgets it.
    void discard(const std::filesystem::path& temp);
    // Removes every listed file. The lock comes back held, so that the caller
    // can end the process before any other thread makes a new one.
    [[nodiscard]] std::unique_lock<std::mutex> removeAll();

private:
    TemporaryFiles() = default;

    std::mutex mutex_;
    std::vector<std::filesystem::path> paths_;
};

}  // namespace chirpomat
