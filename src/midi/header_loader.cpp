#include "midi/header_loader.h"

#include <filesystem>
#include <string_view>

#include "midi/format1_converter.h"
#include "state/files.h"

namespace chirpomat {
namespace {

constexpr std::string_view kCopyName = "AA.mid";
constexpr std::string_view kMergedName = "BB.mid";

void removeIfPresent(std::string_view name) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(name), ignored);
}

// The merge runs in-process, so there is nothing to wait for: "BB.mid" appears
// whole or not at all.
void convertToFormat0(ConversionState& state, MidiFile& midi) {
    midi.close();
    // Read before anything is deleted: the song may itself be "AA.mid" or
    // "BB.mid", and deleting first would lose it.
    const auto original = readWholeFile(state.midiname, kMaxFormat1FileBytes);
    removeIfPresent(kMergedName);
    removeIfPresent(kCopyName);
    writeFileAtomically(std::filesystem::path(kCopyName),
                        std::string_view(reinterpret_cast<const char*>(original.data()),
                                         original.size()));
    const auto merged = mergeToFormat0(original);
    writeFileAtomically(std::filesystem::path(kMergedName),
                        std::string_view(reinterpret_cast<const char*>(merged.data()),
                                         merged.size()));
    state.midiname = std::string(kMergedName);
    midi.open(state.midiname);
    for (int i = 0; i < 8; ++i) midi.get();
    midi.geti();
    midi.geti();
}

}  // namespace

void loadeng(ConversionState& state, MidiFile& midi) {
    for (int i = 0; i < 8; ++i) midi.get();
    midi.geti();
    const std::uint8_t formatLow = midi.geti();
    if (formatLow == 1) convertToFormat0(state, midi);
    midi.geti();
    midi.geti();
    const int high = midi.geti();
    const int low = midi.geti();
    state.division = high * 256 + low;
}

}  // namespace chirpomat
