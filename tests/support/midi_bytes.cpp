#include "support/midi_bytes.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace chirpomat::test {

Bytes vlq(std::uint32_t value) {
    Bytes out{static_cast<std::uint8_t>(value & 127)};
    while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<std::uint8_t>(128 | (value & 127)));
    return out;
}

Bytes smf(int format, int division, const std::vector<Bytes>& tracks) {
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0,
              static_cast<std::uint8_t>(tracks.size()), static_cast<std::uint8_t>(division >> 8),
              static_cast<std::uint8_t>(division & 255)};
    for (const Bytes& body : tracks) {
        const auto n = static_cast<std::uint32_t>(body.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24),
                               static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8),
                               static_cast<std::uint8_t>(n)});
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("chirpomat-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
}

}  // namespace chirpomat::test
