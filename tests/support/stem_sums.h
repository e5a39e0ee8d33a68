#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace chirpomat::test {

// The first sample at which `stems` fail to add up to `song`, the render of
// all their voices together, or none when they add up everywhere. The
// renderer's sum is exact, faded and scaled before it rounds each sample to
// 16 bits, which each of the n stems and the song does once: up to half an
// LSB each, so the sum may miss by up to (n + 1) / 2 LSB, at any gain. Stems
// of another length than the song fail at the first sample past the shorter.
std::optional<std::size_t> firstStemMismatch(const std::vector<std::vector<std::int16_t>>& stems,
                                             std::span<const std::int16_t> song);

}  // namespace chirpomat::test
