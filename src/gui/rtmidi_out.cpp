#include "gui/rtmidi_out.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>

#include <iostream>
#include <streambuf>

#include "midi/message_layout.h"

namespace chirpomat::gui {

namespace {

// RtMidi prints warnings to standard error unless a callback takes them.
void ignoreMidiError(RtMidiError::Type, const std::string&, void*) {}

// ALSA's library prints its own failures straight to the terminal, such as
// "open /dev/snd/seq failed" on a machine without a sequencer. RtMidi reports
// the same failure to us, and a missing port only means a silent preview.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// While a port is being created there is no callback yet, and RtMidi prints
// a failure before throwing it; the failure is handled, so the text goes.
class QuietStandardError {
public:
    QuietStandardError() : saved_(std::cerr.rdbuf(&discard_)) {}
    ~QuietStandardError() { std::cerr.rdbuf(saved_); }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    class Discard final : public std::streambuf {
    protected:
        int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    };
    Discard discard_;
    std::streambuf* saved_;
};

}  // namespace

struct RtMidiOut::Port {
    // The default API: RtMidi takes the first MIDI system that has ports.
    ::RtMidiOut midi{RtMidi::Api{}, "Chirpomat"};
};

std::vector<unsigned char> shortMessageBytes(std::uint32_t message) {
    const auto status = static_cast<unsigned char>(message & 0xFF);
    const auto d1 = static_cast<unsigned char>((message >> 8) & 0xFF);
    const auto d2 = static_cast<unsigned char>((message >> 16) & 0xFF);
    std::vector<unsigned char> bytes{status, d1, d2};
    bytes.resize(1 + dataLength(status));
    return bytes;
}

RtMidiOut::RtMidiOut() = default;

RtMidiOut::~RtMidiOut() { close(); }

void RtMidiOut::open() {
    close();
    ::snd_lib_error_set_handler(&dropAlsaMessage);
    try {
        const QuietStandardError quiet;
        auto port = std::make_unique<Port>();
        port->midi.setErrorCallback(&ignoreMidiError);
        if (port->midi.getPortCount() == 0) return;
        port->midi.openPort(0, "Chirpomat preview");
        if (port->midi.isPortOpen()) port_ = std::move(port);
    } catch (const RtMidiError&) {
    }
}

void RtMidiOut::close() {
    if (!port_) return;
    try {
        port_->midi.closePort();
    } catch (const RtMidiError&) {
    }
    port_.reset();
}

void RtMidiOut::sendShortMessage(std::uint32_t message) {
    if (!port_) return;
    const std::vector<unsigned char> bytes = shortMessageBytes(message);
    try {
        port_->midi.sendMessage(bytes.data(), bytes.size());
    } catch (const RtMidiError&) {
    }
}

}  // namespace chirpomat::gui
