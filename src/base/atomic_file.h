#pragma once

#include <filesystem>
#include <string_view>

#include "base/files.h"

namespace chirpomat {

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

// Writes `bytes` as the whole of `target`, atomically.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace chirpomat
