/*
 * Builds the two MIDI messages that let a user hear an instrument: the program change to send
 * first, then the note-on.
 */
#include "instruments/preview.h"

#include "midi/message_layout.h"
#include "state/instrument_set.h"
#include "state/records.h"

namespace chirpomat {

namespace {
constexpr std::uint32_t kMelodicKey = 48;
constexpr std::uint32_t kVelocity = 127;

// Packs the status into the lowest byte and the data bytes above it, so previewNoteOff can change
// the status by subtraction alone. Key 48 at velocity 127 adds 12288 + 8323072.
constexpr std::uint32_t shortMessage(std::uint32_t status, std::uint32_t d1, std::uint32_t d2) {
    return status + d1 * 256 + d2 * 65536;
}
}  // namespace

PreviewMessages previewMessages(int instrument) {
    const auto b = static_cast<std::uint32_t>(instrument);
    if (!isDrumInstrument(instrument)) {
        return {shortMessage(kProgramChangeStatus, b, 0),
                shortMessage(kNoteOnStatus, kMelodicKey, kVelocity)};
    }
    return {shortMessage(kProgramChangeStatus + kDrumChannel, 0, 0),
            shortMessage(kNoteOnStatus + kDrumChannel, b - kFirstDrumInstrument, kVelocity)};
}

}  // namespace chirpomat
