#include "midi/midi_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "base/errors.h"
#include "base/files.h"
#include "base/translation.h"

namespace chirpomat {
namespace {

// Every Standard MIDI File opens with its header chunk's type. Only the very
// start counts: a file wrapping a song (RIFF, a text with one pasted in) is
// not read as one.
constexpr std::array<std::uint8_t, 4> kHeaderType = {'M', 'T', 'h', 'd'};

}  // namespace

bool startsAsMidiFile(const std::filesystem::path& path) {
    // Only a regular file is opened: reading a FIFO would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    std::array<char, kHeaderType.size()> start{};
    if (!file.read(start.data(), start.size())) return false;
    return std::equal(
        kHeaderType.begin(), kHeaderType.end(), start.begin(),
        [](std::uint8_t want, char got) { return want == static_cast<std::uint8_t>(got); });
}

MidiFile MidiFile::load(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes = readRegularFile(path, kMaxSongBytes, FileRole::song);
    if (bytes.size() < kHeaderType.size() ||
        !std::equal(kHeaderType.begin(), kHeaderType.end(), bytes.begin())) {
        throw Error(trFormat("{}: not a MIDI file", {escapeUnprintable(path.string())}));
    }
    return MidiFile(std::move(bytes));
}

void MidiFile::replace(std::vector<std::uint8_t> bytes) {
    bytes_ = std::move(bytes);
    pos_ = 0;
}

std::uint8_t MidiFile::next() {
    if (pos_ == bytes_.size()) throw IoError::readBeyondEnd();
    return bytes_[pos_++];
}

void MidiFile::skip(std::uint64_t count) {
    if (count > bytes_.size() - pos_) {
        pos_ = bytes_.size();
        throw IoError::readBeyondEnd();
    }
    pos_ += static_cast<std::size_t>(count);
}

}  // namespace chirpomat
