/*
 * Encodes a number as seven-bit groups, highest first, leaving out leading zero groups.
 */
#include "midi/message_layout.h"

namespace chirpomat {

void appendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) shift -= 7;
    // The OR and the cast hide higher groups' bits; 200 gives 0x81, then 0x48 below.
    for (; shift > 0; shift -= 7) out.push_back(static_cast<std::uint8_t>(0x80 | (value >> shift)));
    out.push_back(static_cast<std::uint8_t>(value & 0x7F));
}

}  // namespace chirpomat
