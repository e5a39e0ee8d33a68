#include "midi/midi_file.h"

#include "state/errors.h"
#include "state/files.h"

namespace chirpomat {

MidiFile MidiFile::load(const std::filesystem::path& path) {
    return MidiFile(readRegularFile(path, kMaxSongBytes, FileRole::song));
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
