#pragma once

#include <cstdint>

namespace chirpomat {

// num / den to the nearest integer, a half going to the even neighbour.
// den must be positive. Exact where floating point would let a tie drift.
constexpr std::int64_t roundHalfEven(std::int64_t num, std::int64_t den) {
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    if (r < 0) {  // floor division, so the remainder lies in [0, den)
        q -= 1;
        r += den;
    }
    const std::int64_t twice = 2 * r;
    if (twice > den || (twice == den && (q & 1) != 0)) ++q;
    return q;
}

// 32-bit two's-complement wrap, for the places where the original arithmetic
// is 32 bits wide and wraps.
constexpr std::int32_t wrap32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace chirpomat
