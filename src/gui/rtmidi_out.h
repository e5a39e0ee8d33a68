#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/midi_out.h"

namespace chirpomat::gui {

// The bytes of a short message as the device expects them: a program change
// or channel pressure carries one data byte, every other message two.
std::vector<unsigned char> shortMessageBytes(std::uint32_t message);

// The preview through the first MIDI output port. A machine without ports or
// with a failing MIDI system stays silent: the preview is a convenience, and
// its failure must not interrupt the editing it accompanies.
class RtMidiOut final : public MidiOut {
public:
    RtMidiOut();
    ~RtMidiOut() override;
    RtMidiOut(const RtMidiOut&) = delete;
    RtMidiOut& operator=(const RtMidiOut&) = delete;

    void open() override;
    void close() override;
    void sendShortMessage(std::uint32_t message) override;

    bool isOpen() const { return port_ != nullptr; }

private:
    // RtMidi's port, kept out of this header so that only rtmidi_out.cpp
    // depends on how RtMidi declares its classes.
    struct Port;
    std::unique_ptr<Port> port_;
};

}  // namespace chirpomat::gui
