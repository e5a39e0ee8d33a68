#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace chirpomat::test {

using Bytes = std::vector<std::uint8_t>;

// Variable-length number as a MIDI file writes it.
Bytes vlq(std::uint32_t value);

// Appends vlq(value) to event bytes being built.
void appendVlq(Bytes& out, std::uint32_t value);

// The low `width` bytes of `value`, most significant first, as every
// fixed-size number in a MIDI file is stored.
Bytes bigEndian(std::uint32_t value, int width);

// The characters of `text`, one byte each: chunk types and meta texts.
Bytes ascii(std::string_view text);

// A chunk: its four-character type, a 32-bit length, then `data`.
Bytes chunk(std::string_view type, const Bytes& data);

// A Standard MIDI File: an MThd chunk of `format`, the track count and
// `division`, then one MTrk chunk per track body (each body as raw event
// bytes).
Bytes smf(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& tracks);

// Joins byte pieces.
Bytes cat(std::initializer_list<Bytes> parts);

// The End-of-Track meta event after a delta of zero.
inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A tempo meta event of `micros` microseconds a quarter note, after a delta of zero.
Bytes tempoEvent(std::uint32_t micros);

// A track body of one bar at division 96 in which programs 5 ("Electric Piano
// 2") on channel 1 and 70 ("Basson") on channel 2 and a bass drum each strike
// a note: three instruments for the window to list.
Bytes pianoBassoonAndDrumBar();

// A track body with a new note on channel 1 in each of `bars` bars of four
// quarters at division 96, so every bar of the first voice is a new pattern.
Bytes newNoteEveryBar(int bars);

// A track body of `count` notes from `first` up, struck together with
// `status` (a note-on status byte, which gives the channel) at `velocity` and
// released together after a bar of four quarters at division 96.
Bytes chord(int count, std::uint8_t first = 40, std::uint8_t status = 0x90,
            std::uint8_t velocity = 0x40);

// A track body of one note on channel 1, MIDI 45 (A at 110 Hz), held for
// `quarters` quarter notes at division 96.
Bytes noteHeldFor(std::uint32_t quarters);

// A whole song whose conversion at step 1 runs long enough to be caught
// while music.asm is being written: 1200 rows a bar, sixteen held notes, and
// a bend on every channel every bar, so every bar of every voice is new.
Bytes longSong(int bars);

}  // namespace chirpomat::test
