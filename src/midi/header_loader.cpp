#include "midi/header_loader.h"

#include "midi/format1_converter.h"

namespace chirpomat {
namespace {

// Chunk type, header length and the high format byte.
void skipToFormatLow(MidiFile& midi) {
    for (int i = 0; i < 8; ++i) midi.readChar();
    midi.readByte();
}

}  // namespace

void mergeTracksIntoOne(MidiFile& midi) {
    midi.rewind();
    skipToFormatLow(midi);
    if (midi.readByte() == 1) {
        // The merge is done on the song as it is in memory, so no file is
        // created, and none that the user owns can be lost.
        midi.replace(mergeToFormat0(midi.bytes()));
    } else {
        midi.rewind();
    }
}

void readHeader(SongState& song, MidiFile& midi) {
    skipToFormatLow(midi);
    midi.readByte();
    midi.readByte();
    midi.readByte();
    const int high = midi.readByte();
    const int low = midi.readByte();
    song.division = high * 256 + low;
    // Every read starts here, and the window reads into the same state again.
    song.restartTiming();
}

}  // namespace chirpomat
