#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace chirpomat {

// The speeds the search tries unless told otherwise, in percent of the
// song's own as its playing time gives it. A quarter slower or a third
// faster still sounds like the same piece; beyond that a musician would
// rather lose bars than play another tempo. The two are one ratio apart
// each way from the song's speed (4/3).
inline constexpr std::int64_t kSlowestKeptSpeed = 75;
inline constexpr std::int64_t kFastestKeptSpeed = 133;

// The slowest and fastest speed a band may be given, in percent: every
// step a song offers plays between them.
inline constexpr std::int64_t kSlowestBandSpeed = 1;
inline constexpr std::int64_t kFastestBandSpeed = 100000;

// The playing speeds a search keeps to, in percent of the song's own, both ends included.
struct SpeedBand {
    std::int64_t slowest = kSlowestKeptSpeed;  // the slowest speed searched
    std::int64_t fastest = kFastestKeptSpeed;  // the fastest speed searched

    friend bool operator==(const SpeedBand&, const SpeedBand&) = default;
};

// Whether `band` can be searched: both ends within kSlowestBandSpeed to
// kFastestBandSpeed, the slowest not above the fastest.
bool isValidSpeedBand(const SpeedBand& band);

// Of `steps`, each playing at the speed `speeds` gives at the same index,
// those within `band`, in their order; when none is, the one nearest the
// band by the ratio of their speeds (the one nearer the song's own on a tie,
// then the earlier). Every step when there is no band.
std::vector<std::int32_t> stepsWithinBand(std::span<const std::int32_t> steps,
                                          std::span<const std::int64_t> speeds,
                                          const std::optional<SpeedBand>& band);

}  // namespace chirpomat
