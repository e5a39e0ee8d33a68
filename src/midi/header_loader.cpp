#include "midi/header_loader.h"

#include "midi/format1_converter.h"

namespace chirpomat {
namespace {

// Chunk type, header length and the two format bytes.
constexpr int kBytesBeforeTrackCount = 10;

void skipToFormatLow(MidiFile& midi) {
    for (int i = 0; i < 8; ++i) midi.readChar();
    midi.readByte();
}

}  // namespace

void readHeader(SongState& song, MidiFile& midi) {
    skipToFormatLow(midi);
    const std::uint8_t formatLow = midi.readByte();
    if (formatLow == 1) {
        // The merge is done on the song as it is in memory, so no file is
        // created, and none that the user owns can be lost.
        midi.replace(mergeToFormat0(midi.bytes()));
        midi.skip(kBytesBeforeTrackCount);
    }
    midi.readByte();
    midi.readByte();
    const int high = midi.readByte();
    const int low = midi.readByte();
    song.division = high * 256 + low;
}

}  // namespace chirpomat
