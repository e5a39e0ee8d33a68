#include "bench_support.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace chirpomat::bench {

void appendVlq(Bytes& out, std::uint32_t value) {
    Bytes digits{static_cast<std::uint8_t>(value & 127)};
    while ((value >>= 7) != 0) digits.insert(digits.begin(), static_cast<std::uint8_t>(128 | (value & 127)));
    out.insert(out.end(), digits.begin(), digits.end());
}

Bytes formatZeroFile(int division, const Bytes& track) {
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
              static_cast<std::uint8_t>(division >> 8), static_cast<std::uint8_t>(division & 255),
              'M', 'T', 'r', 'k'};
    const auto n = static_cast<std::uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

ScratchDir::ScratchDir()
    : previous_(std::filesystem::current_path()),
      dir_(std::filesystem::temp_directory_path() /
           ("chirpomat-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(dir_, ignored);
}

Session::Session(const std::filesystem::path& song)
    : prompts_(song.string()), app_(prompts_, midiOut_) {
    // Convert saves its settings for the next start; every session here
    // starts from the defaults instead.
    std::error_code ignored;
    std::filesystem::remove(kSettingsFile, ignored);
    app_.dispatch([this] { app_.formCreate(); });
}

bool Session::selectStep(std::int32_t step) {
    ComboBox& steps = app_.controls().comboBox2;
    for (std::size_t i = 0; i < steps.items.size(); ++i) {
        if (steps.items[i] == std::to_string(step)) {
            steps.select(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

std::int64_t Session::rowsOfLastPass() const {
    const ConversionState& st = app_.state();
    return std::int64_t{st.barcount} * st.rowsperbar + st.row;
}

double peakRssMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace chirpomat::bench
