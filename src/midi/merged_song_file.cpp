#include "midi/merged_song_file.h"

#include <string_view>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/translation.h"
#include "midi/format1_converter.h"
#include "midi/midi_file.h"

namespace chirpomat {
namespace {

// The low byte of the header's format field, after the high byte. Reading a
// song looks at the low byte alone to decide whether to merge, so the high
// byte is ignored here too.
constexpr std::size_t kFormatLowByte = 9;

}  // namespace

void mergeSongFile(const std::filesystem::path& song, const std::filesystem::path& out) {
    const MidiFile midi = MidiFile::load(song);
    const auto bytes = midi.bytes();
    if (bytes.size() <= kFormatLowByte) throw IoError::readBeyondEnd();
    if (bytes[kFormatLowByte] != 1) {
        const int format = bytes[kFormatLowByte - 1] << 8 | bytes[kFormatLowByte];
        throw Error(
            trFormat("Not a format-1 song: {} (its header says format {}); only a "
                     "format-1 song has tracks to merge",
                     {escapeUnprintable(song.string()), std::to_string(format)}));
    }
    const std::vector<std::uint8_t> merged = mergeToFormat0(bytes);
    writeFileAtomically(
        out, std::string_view(reinterpret_cast<const char*>(merged.data()), merged.size()));
}

}  // namespace chirpomat
