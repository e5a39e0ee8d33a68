#pragma once

#include <cstdint>

#include "midi/message_layout.h"

namespace chirpomat {

// Where the preview's short messages go: status + data1 * 256 + data2 * 65536.
class MidiOut {
public:
    virtual ~MidiOut() = default;
    virtual void open() {}
    virtual void close() {}
    virtual void sendShortMessage(std::uint32_t message) = 0;
};

// No output port: the preview is silent.
class SilentMidiOut final : public MidiOut {
public:
    void sendShortMessage(std::uint32_t) override {}
};

struct PreviewMessages {
    std::uint32_t programChange;
    std::uint32_t noteOn;
};

// A General MIDI program plays the C below middle C on the first channel; a
// drum entry plays its own key on the drum channel.
PreviewMessages previewMessages(int instrument);

// The note-off that ends a preview note-on: same key and channel.
constexpr std::uint32_t previewNoteOff(std::uint32_t noteOn) {
    return noteOn - (kNoteOnStatus - kNoteOffStatus);
}

}  // namespace chirpomat
