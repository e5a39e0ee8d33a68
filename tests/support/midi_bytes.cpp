/*
 * Assembles MIDI files in memory from byte pieces. The small encoders (vlq, bigEndian, ascii) feed
 * cat, which joins pieces for chunk, and smf wraps finished track bodies in chunks behind a
 * header. The remaining functions write track bodies of delta times and events, to be passed to
 * smf with the division they count in; longSong alone returns a complete file.
 */
#include "support/midi_bytes.h"

#include <stdexcept>
#include <string>

#include "midi/message_layout.h"

namespace chirpomat::test {

Bytes vlq(std::uint32_t value) {
    Bytes out;
    appendVariableLength(out, value);
    return out;
}

void appendVlq(Bytes& out, std::uint32_t value) { appendVariableLength(out, value); }

Bytes bigEndian(std::uint32_t value, int width) {
    Bytes out;
    // Starts at the highest wanted byte: 0x1234 with width 2 shifts by 8 for 0x12, then by 0 for
    // 0x34. Bits above the width are dropped.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return out;
}

Bytes ascii(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes chunk(std::string_view type, const Bytes& data) {
    // A type of another length would shift every byte after it; no test means that.
    if (type.size() != 4) throw std::invalid_argument("chunk type '" + std::string(type) + "'");
    return cat({ascii(type), bigEndian(static_cast<std::uint32_t>(data.size()), 4), data});
}

Bytes smf(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes out = chunk(
        "MThd", cat({bigEndian(format, 2), bigEndian(static_cast<std::uint32_t>(tracks.size()), 2),
                     bigEndian(division, 2)}));
    for (const Bytes& body : tracks) {
        const Bytes track = chunk("MTrk", body);
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes tempoEvent(std::uint32_t micros) {
    // The event's length byte says 3, so the tempo must fit in 24 bits: 500000 becomes 07 A1 20.
    return cat({{0x00, 0xFF, 0x51, 0x03}, bigEndian(micros, 3)});
}

Bytes pianoBassoonAndDrumBar() {
    // The delta 0x83 0x00 before the first note-off is 3 * 128 = 384 ticks, one bar of 4 * 96.
    return {0x00, 0xC0, 5,    0x00, 0xC1, 70,   0x00, 0x90, 60,   0x40, 0x00,
            0x91, 64,   0x40, 0x00, 0x99, 36,   0x40, 0x83, 0x00, 0x80, 60,
            0x40, 0x00, 0x81, 64,   0x40, 0x00, 0x89, 36,   0x40};
}

Bytes newNoteEveryBar(int bars) {
    Bytes body;
    for (int b = 0; b < bars; ++b) {
        // Data bytes end at 127, so `bars` may be at most 98.
        const auto note = static_cast<std::uint8_t>(30 + b);
        body = cat({body, {0x00, 0x90, note, 0x40}, vlq(4 * 96), {0x80, note, 0x40}});
    }
    return body;
}

Bytes chord(int count, std::uint8_t first, std::uint8_t status, std::uint8_t velocity) {
    Bytes body;
    for (int i = 0; i < count; ++i) {
        body = cat({body, {0x00, status, static_cast<std::uint8_t>(first + i), velocity}});
    }
    // A note-off status lies 0x10 below the note-on of the same channel: 0x90 gives 0x80.
    const auto off = static_cast<std::uint8_t>(status - 0x10);
    for (int i = 0; i < count; ++i) {
        // Only the first release waits out the bar; the others follow with a delta of 0, so all
        // notes end on the same tick.
        body = cat(
            {body, vlq(i == 0 ? 4 * 96 : 0), {off, static_cast<std::uint8_t>(first + i), 0x40}});
    }
    return body;
}

Bytes noteHeldFor(std::uint32_t quarters) {
    return cat({{0x00, 0x90, 45, 0x40}, vlq(quarters * 96), {0x80, 45, 0x40}});
}

Bytes longSong(int bars) {
    constexpr int kDivision = 300;
    constexpr std::uint32_t kTicksPerBar = 4 * kDivision;
    Bytes track;
    for (int voice = 0; voice < 16; ++voice) {
        // Channel 9 is the drums, whose notes end by themselves.
        const int channel = voice == 9 ? 0 : voice;
        // Voice 9 goes to channel 0 with note 60, beside that channel's own note 24, so the two
        // stay distinct.
        track.insert(track.end(), {0x00, static_cast<std::uint8_t>(0x90 | channel),
                                   static_cast<std::uint8_t>(24 + 4 * voice), 100});
    }
    for (int bar = 1; bar < bars; ++bar) {
        // The first channel's bend carries the whole bar's delta and the rest get 0, which puts
        // all bends of a bar on one tick.
        std::uint32_t delta = kTicksPerBar;
        for (int channel = 0; channel < 16; ++channel) {
            if (channel == 9) continue;
            const Bytes time = vlq(delta);
            track.insert(track.end(), time.begin(), time.end());
            delta = 0;
            // The value grows with each bar and is sent low seven bits first: bar 1 gives 702,
            // sent as 62 and 5. It fits in 14 bits up to bar 1569.
            const auto bend = static_cast<std::uint32_t>(692 + 10 * bar);
            track.insert(track.end(), {static_cast<std::uint8_t>(0xE0 | channel),
                                       static_cast<std::uint8_t>(bend & 127),
                                       static_cast<std::uint8_t>(bend >> 7)});
        }
    }
    // One more bar passes before the end of the track, so the file lasts `bars` bars in all; the
    // notes are never released.
    const Bytes time = vlq(kTicksPerBar);
    track.insert(track.end(), time.begin(), time.end());
    track.insert(track.end(), {0xFF, 0x2F, 0x00});
    return smf(0, kDivision, {track});
}

}  // namespace chirpomat::test
