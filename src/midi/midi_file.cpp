#include "midi/midi_file.h"

#include <algorithm>
#include <cerrno>

#include "state/errors.h"

namespace chirpomat {

void MidiFile::open(const std::filesystem::path& path) {
    file_.reset();
    pos_ = end_ = 0;
    consumed_ = 0;
    file_ = openForReading(path);
}

void MidiFile::close() {
    file_.reset();
    pos_ = end_ = 0;
}

void MidiFile::refill() {
    if (!file_) throw IoError("I/O error 103");  // the runtime's "file not open"
    const std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    if (n == 0) {
        if (std::ferror(file_.get())) throw IoError::fromErrno(errno != 0 ? errno : EIO);
        throw IoError::readBeyondEnd();
    }
    pos_ = 0;
    end_ = n;
    consumed_ += n;
}

void MidiFile::skip(std::uint64_t count) {
    while (count > 0) {
        if (pos_ == end_) refill();
        const std::uint64_t step = std::min<std::uint64_t>(count, end_ - pos_);
        pos_ += static_cast<std::size_t>(step);
        count -= step;
    }
}

}  // namespace chirpomat
