/*
 * Writes a file in one of several ways, so that code following it meets different sequences of
 * changes. The overload taking a pause wraps a sleep in a callback and hands over to the other,
 * which does the work. That callback runs for inSteps alone; the other kinds finish without
 * waiting.
 */
#include "support/saving.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/byte_files.h"

namespace chirpomat::test {

std::string_view saveKindName(SaveKind kind) {
    switch (kind) {
        case SaveKind::inPlace:
            return "InPlace";
        case SaveKind::inSteps:
            return "InSteps";
        case SaveKind::byRename:
            return "ByRename";
        case SaveKind::byDeleteCreate:
            return "ByDeleteCreate";
    }
    return "Unknown";
}

void saveFile(SaveKind kind, const std::filesystem::path& path, const Bytes& bytes,
              std::chrono::milliseconds pause) {
    saveFile(kind, path, bytes, [pause] { std::this_thread::sleep_for(pause); });
}

void saveFile(SaveKind kind, const std::filesystem::path& path, const Bytes& bytes,
              const std::function<void()>& betweenParts) {
    switch (kind) {
        case SaveKind::inPlace:
            writeBytes(path, bytes);
            return;
        case SaveKind::inSteps: {
            std::ofstream f(path, std::ios::binary);
            // At least 1, or the loop would never advance for files under three bytes. The
            // division rounds down: 9 bytes go out as 3, 3 and 3, but 10 as 3, 3, 3 and 1.
            const std::size_t third = std::max<std::size_t>(bytes.size() / 3, 1);
            for (std::size_t from = 0; from < bytes.size(); from += third) {
                if (from > 0) betweenParts();
                const std::size_t count = std::min(third, bytes.size() - from);
                f.write(reinterpret_cast<const char*>(bytes.data() + from),
                        static_cast<std::streamsize>(count));
                // Without the flush a part could sit in the stream's buffer through the next
                // pause, and a reader would not see the half-written file.
                f.flush();
            }
            // A failed write leaves the stream in its failed state, so one check after the loop
            // covers every part.
            if (!f) throw std::runtime_error("cannot write " + path.string());
            return;
        }
        case SaveKind::byRename: {
            std::filesystem::path temporary = path;
            // Appends to the whole file name, which keeps the temporary file in the same folder as
            // its target.
            temporary += ".saving";
            writeBytes(temporary, bytes);
            std::filesystem::rename(temporary, path);
            return;
        }
        case SaveKind::byDeleteCreate:
            std::filesystem::remove(path);
            writeBytes(path, bytes);
            return;
    }
}

}  // namespace chirpomat::test
