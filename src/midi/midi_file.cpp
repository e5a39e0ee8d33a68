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

bool startsWithHeaderType(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= kHeaderType.size() &&
           std::equal(kHeaderType.begin(), kHeaderType.end(), bytes.begin());
}

}  // namespace

bool startsAsMidiFile(const std::filesystem::path& path) {
    // Only a regular file is opened: reading a FIFO would wait for a writer.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream file(path, std::ios::binary);
    std::array<char, kHeaderType.size()> start{};
    if (!file.read(start.data(), start.size())) return false;
    std::array<std::uint8_t, kHeaderType.size()> bytes{};
    std::transform(start.begin(), start.end(), bytes.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
    return startsWithHeaderType(bytes);
}

MidiFile MidiFile::checked(std::vector<std::uint8_t> bytes, std::string_view shownName) {
    if (!startsWithHeaderType(bytes)) {
        throw Error(trFormat("{}: not a MIDI file", {shownName}));
    }
    return MidiFile(std::move(bytes));
}

MidiFile MidiFile::load(const std::filesystem::path& path) {
    return checked(readRegularFile(path, kMaxSongBytes, FileRole::song),
                   escapeUnprintable(path.string()));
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
