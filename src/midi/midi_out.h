#pragma once

#include <cstdint>

namespace chirpomat {

// Where the preview's short messages go: status + data1 * 256 + data2 * 65536.
class MidiOut {
public:
    virtual ~MidiOut() = default;
    // Opens the output port; an output without a port stays silent.
    virtual void open() {}
    // Closes the port open() opened.
    virtual void close() {}
    // Sends one short message, packed as above.
    virtual void sendShortMessage(std::uint32_t message) = 0;
};

// No output port: the preview is silent.
class SilentMidiOut final : public MidiOut {
public:
    // Drops the message.
    void sendShortMessage(std::uint32_t) override {}
};

}  // namespace chirpomat
