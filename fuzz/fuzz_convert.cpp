// Open and Convert on arbitrary bytes taken as a MIDI file.
//
// Input: an 8-byte header of settings, then the file. A header of zeros means
// the settings a person gets by default, so a seed is a song with eight zero
// bytes in front (make_seeds.sh builds them).
//   0  budget: 0 = default, else (b - 1) * 64 bytes, small enough that the
//      second, budget-fitting pass runs for many songs
//   1  step: 0 = the one Open chose, else item (b - 1) modulo the count
//   2  transposition, signed
//   3  start bar
//   4  sampling offset, modulo 100
//   5  bit 0 drums off, 1 drums only, 2 takeover, 3 db/dw, 4 convert twice,
//      5 the edited instrument is not used
//   6  instrument edit: 0 = none, else bits 0-2 the number of voice lines,
//      3 minimum velocity, 4 a length limit, 5-6 pitch byte, 7 a delay
//   7  the edited instrument, 0-255 (128 and up are drum keys)
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "instruments/voice_line.h"
#include "leftovers.h"
#include "midi/midi_out.h"
#include "support/scratch_dir.h"
#include "support/scripted_prompts.h"
#include "support/tested_application.h"

namespace {

using namespace chirpomat;

constexpr std::size_t kHeaderBytes = 8;
constexpr const char* kSong = "song.mid";

std::vector<std::string> editedLines(std::uint8_t bits) {
    std::vector<std::string> lines;
    const int count = bits & 7;
    for (int i = 0; i < count; ++i) {
        VoiceLine line;
        line.shift = i * 5 - 12;
        line.minvel = (bits & 8) != 0 ? 40 * i : 0;
        line.maxlen = (bits & 16) != 0 ? 3 + i : 0;
        line.pitchbyte = (bits >> 5) & 3;
        line.delay = (bits & 128) != 0 ? i : 0;
        lines.push_back(formatVoiceLine(line));
    }
    return lines;
}

void applySettings(chirpomat::test::TestedApplication& app, const std::uint8_t* h) {
    Controls& c = app.controls();
    if (h[0] != 0) c.budgetText = std::to_string((h[0] - 1) * 64);
    if (h[1] != 0 && !c.stepChoice.items.empty()) {
        c.stepChoice.select(static_cast<int>((h[1] - 1) % c.stepChoice.items.size()));
    }
    c.transposeText = std::to_string(static_cast<std::int8_t>(h[2]));
    c.startBarText = std::to_string(h[3]);
    c.offsetPercent = h[4] % 100;
    c.drums = (h[5] & 1) == 0;
    c.drumsOnly = (h[5] & 2) != 0;
    c.takeover = (h[5] & 4) != 0;
    c.byteDirectives = (h[5] & 8) != 0 ? ByteDirectives::db : ByteDirectives::dotByte;
    if (h[6] != 0) {
        app.editInstrument(h[7]);
        c.voiceLinesText = editedLines(h[6]);
        c.useInstrument = (h[5] & 32) == 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const test::ScratchDir dir;
    dir.clear();

    std::uint8_t header[kHeaderBytes] = {};
    const std::size_t headerBytes = size < kHeaderBytes ? size : kHeaderBytes;
    for (std::size_t i = 0; i < headerBytes; ++i) header[i] = data[i];
    {
        std::ofstream song(kSong, std::ios::binary);
        song.write(reinterpret_cast<const char*>(data + headerBytes),
                   static_cast<std::streamsize>(size - headerBytes));
    }

    // Every Open opens the song; nothing else is asked.
    test::ScriptedPrompts prompts;
    prompts.standingFileAnswer = kSong;
    SilentMidiOut midiOut;
    chirpomat::test::TestedApplication app(prompts, midiOut);
    app.dispatch([&] { app.startUp(); });
    app.dispatch([&] { app.openSong(); });
    app.dispatch([&] { applySettings(app, header); });
    const int passes = (header[5] & 16) != 0 ? 2 : 1;
    for (int i = 0; i < passes; ++i) app.dispatch([&] { app.convert(); });
    app.shutDown();

    fuzz::crashOnLeftovers(dir, {kSong, kSettingsFile, kOutputFile});
    return 0;
}
