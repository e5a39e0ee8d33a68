#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"

namespace chirpomat {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The whole of a regular file, refused with an IoError when it is anything
// else (a FIFO or a device could feed bytes for ever, a directory has none) or
// holds more than `limit` bytes. Nothing past `limit` + 1 bytes is read,
// whatever the file claims its size is.
// `role` tells a missing file's message what the file was to the command.
std::vector<std::uint8_t> readRegularFile(const std::filesystem::path& path, std::uintmax_t limit,
                                          FileRole role = FileRole::file);

// The file that writing to `path` reaches: a symbolic link is followed,
// link after link, to the name it points at, which may not exist yet. Any
// other name comes back as it is.
std::filesystem::path followLinks(const std::filesystem::path& path);

// Whether a file of this mode is a stream that takes bytes as they come (a
// character device, a FIFO, a socket) rather than a file that keeps them:
// such a file is written to, never replaced.
bool isStreamFile(unsigned mode);

// The descriptor of standard output or standard error when `path` is a link
// to the very file it writes to (/dev/stdout, /dev/fd/2); -1 otherwise. Such a file is written
// through that descriptor, where its offset is, rather than replaced under the shell's feet.
int standardStreamOf(const std::filesystem::path& path);

// A file that appears under its name only when commit() succeeds: until then
// the text goes to a temporary file beside it, removed again if the writer is
// dropped, so a failed command never leaves a half-written file behind. A
// regular file it replaces keeps its permission bits, and its owner and
// group where the process may give them; a symbolic link stays and the file
// it points to is replaced. A character device, a FIFO or a socket is written
// to as it is, since replacing one would take it away from whoever uses it;
// it is opened at once, so that a FIFO nobody reads is refused before
// anything is written, but gets its bytes only when commit() comes.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view bytes);
    void commit();
    // A descriptor for a writer that does its own I/O instead of write() and
    // may seek back to fill in a header: the temporary file, or, when the
    // target is a stream, a nameless file whose bytes commit() passes on to
    // it. It stays open until commit() or the end.
    int seekableDescriptor();

private:
    friend class OutputSet;

    // How the file came to be under its name, and so how to take it back.
    enum class Placement {
        streamed,   // a stream took the bytes: nothing can take them back
        created,    // nothing had the name before: removing the file takes it back
        exchanged,  // the replaced file waits under the temporary name to come back
        replaced,   // the replaced file is gone, where the file system cannot swap names
    };

    // Writes what a seeking writer left in the spool to the stream.
    void passOnSpool();
    // Every byte written where it goes: the temporary file closed, or the
    // stream given its bytes. Throws IoError as a full disk makes it.
    void finishWriting();
    // Puts the finished temporary file under the target's name.
    Placement place();
    // Takes back what place() did, as far as `placement` allows.
    void takeBack(Placement placement) noexcept;
    // Removes the file the target's name held before, once it stays replaced.
    void forgetReplaced() noexcept;

    std::filesystem::path target_;       // as the command named it, for messages
    std::filesystem::path destination_;  // the file replaced, once links are followed
    std::filesystem::path temp_;         // empty while writing straight to a stream
    FilePtr file_;
    FilePtr spool_;  // what was written for a stream, until commit()
};

// The files one command writes, which all appear or none does: each is
// written in full beside its target first, and only when every one is
// finished are they put under their names. A file that cannot be put in place
// puts back the ones placed before it, so that a failed command leaves every
// regular file as it was. A stream cannot be taken back; streams get their
// bytes after every regular file is finished and before any is placed, so a
// full device fails before a regular file changes.
class OutputSet {
public:
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Starts the file for `target`, to be written through the AtomicFile
    // returned. An error about it, now or in commit(), starts with `label`
    // when one is given.
    AtomicFile& open(const std::filesystem::path& target, std::string label = {});
    // Starts the file for `target` with `bytes` as the whole of it.
    void add(const std::filesystem::path& target, std::string_view bytes, std::string label = {});
    // Puts every file in place, or none: throws IoError having put back
    // every regular file it had placed.
    void commit();

private:
    struct Member {
        std::unique_ptr<AtomicFile> file;
        std::string label;  // what heads an error about it; empty: the error alone
    };
    std::vector<Member> members_;  // in the order they were added
};

// Writes `bytes` as the whole of `target`, atomically.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace chirpomat
