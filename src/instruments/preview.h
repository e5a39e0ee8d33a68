#pragma once

#include <cstdint>

#include "midi/message_layout.h"

namespace chirpomat {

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
