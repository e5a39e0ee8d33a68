#pragma once

#include <cstdint>
#include <vector>

#include "instruments/preview.h"
#include "midi/midi_out.h"

namespace chirpomat::test {

// A MIDI output that keeps every short message and whether the port is open.
class RecordingMidiOut final : public MidiOut {
public:
    // Every message sent, in order, open or not.
    std::vector<std::uint32_t> sent;
    // Whether the port is open: open() was called after the last close().
    bool opened = false;

    // Marks the port open.
    void open() override { opened = true; }
    // Marks the port closed.
    void close() override { opened = false; }
    // Keeps the message.
    void sendShortMessage(std::uint32_t message) override { sent.push_back(message); }
};

}  // namespace chirpomat::test
