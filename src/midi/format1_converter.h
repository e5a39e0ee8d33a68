#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace chirpomat {

// Bytes of a format-0 Standard MIDI File holding the whole song of `smf`.
//
// Every MTrk chunk is merged, whatever the header's format and track count
// say, so the reader downstream only ever has to follow one track. Only what
// the player can use survives: channel messages and tempo changes. Throws
// IoError::readBeyondEnd() when the chunk structure runs past the end of the
// input, and Error when two neighbouring events lie too far apart for a
// delta time.
std::vector<std::uint8_t> mergeToFormat0(std::span<const std::uint8_t> smf);

}  // namespace chirpomat
