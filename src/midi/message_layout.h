#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace chirpomat {

// How MIDI messages lie in bytes, for the song reader, the format-1 merge and
// the preview alike.

// Status bytes. A channel message's low four bits are its channel.
inline constexpr std::uint8_t kNoteOffStatus = 0x80;
inline constexpr std::uint8_t kNoteOnStatus = 0x90;
inline constexpr std::uint8_t kKeyPressureStatus = 0xA0;
inline constexpr std::uint8_t kControlChangeStatus = 0xB0;
inline constexpr std::uint8_t kProgramChangeStatus = 0xC0;
inline constexpr std::uint8_t kChannelPressureStatus = 0xD0;
inline constexpr std::uint8_t kPitchBendStatus = 0xE0;
inline constexpr std::uint8_t kSysExStatus = 0xF0;
inline constexpr std::uint8_t kSysExEscapeStatus = 0xF7;
inline constexpr std::uint8_t kMetaStatus = 0xFF;  // in a file; on the wire it is a reset

// Meta event types.
inline constexpr std::uint8_t kMetaFirstText = 0x01;  // text, copyright, names, lyric, marker,
inline constexpr std::uint8_t kMetaLastText = 0x07;   // cue point
inline constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kMetaTempo = 0x51;
// A tempo's payload: microseconds a quarter note, most significant byte first.
inline constexpr std::size_t kTempoBytes = 3;

// Controllers that set a pitch bend range: select registered parameter 0,
// then enter semitones and cents.
inline constexpr int kRpnMsbController = 101;
inline constexpr int kRpnLsbController = 100;
inline constexpr int kDataEntryMsbController = 6;
inline constexpr int kDataEntryLsbController = 38;

// The bend wheel's centre in its fourteen bits.
inline constexpr int kPitchBendCentre = 8192;

constexpr bool isStatus(std::uint8_t byte) { return byte >= 0x80; }
// The message a channel status stands for, its channel masked off.
constexpr std::uint8_t messageKind(std::uint8_t status) { return status & 0xF0; }
constexpr int channelOf(std::uint8_t status) { return status & 0x0F; }

// Data bytes that follow `status` on the wire. Sysex and meta events carry a
// length of their own and count none here; so do the real-time bytes.
constexpr std::size_t dataLength(std::uint8_t status) {
    if (!isStatus(status)) return 0;
    if (status < kSysExStatus) {
        const std::uint8_t kind = messageKind(status);
        return kind == kProgramChangeStatus || kind == kChannelPressureStatus ? 1 : 2;
    }
    switch (status) {
        case 0xF1:  // time code quarter frame
        case 0xF3:  // song select
            return 1;
        case 0xF2:  // song position
            return 2;
        default:
            return 0;
    }
}

// Reads a variable-length number: seven bits a byte, most significant first,
// a set top bit meaning another byte follows. `next` gives the next byte or
// nothing when there is none, which makes the number missing. No limit on the
// number of bytes: an overlong number keeps its low 32 bits, as a 32-bit
// accumulator would leave them.
template <typename NextByte>
std::optional<std::uint32_t> readVariableLength(NextByte&& next) {
    std::uint32_t value = 0;
    while (true) {
        const std::optional<std::uint8_t> byte = next();
        if (!byte) return std::nullopt;
        value = value << 7 | (*byte & 0x7Fu);
        if ((*byte & 0x80) == 0) return value;
    }
}

// Appends `value` in minimal variable-length form, at most five bytes.
void appendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value);

}  // namespace chirpomat
