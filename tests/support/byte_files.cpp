/*
 * Moves whole files between disk and memory; the text forms go through the byte forms and so share
 * their binary mode, which keeps line ends unchanged, and their errors.
 */
#include "support/byte_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace chirpomat::test {

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

Bytes readBytes(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + path.string());
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

std::string readText(const std::filesystem::path& path) {
    const Bytes b = readBytes(path);
    return std::string(b.begin(), b.end());
}

void writeText(const std::filesystem::path& path, std::string_view text) {
    writeBytes(path, Bytes(text.begin(), text.end()));
}

std::string copyHere(const std::filesystem::path& song) {
    const std::filesystem::path here = song.filename();
    std::error_code differs;
    // Copying a file onto itself would fail, so the same file is left alone. When nothing of that
    // name is here yet, the error goes into `differs` instead of being thrown, and the copy goes
    // ahead.
    if (!std::filesystem::equivalent(song, here, differs)) {
        std::filesystem::copy_file(song, here, std::filesystem::copy_options::overwrite_existing);
    }
    return here.string();
}

}  // namespace chirpomat::test
