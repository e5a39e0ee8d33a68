#include "engine/row_lines.h"

#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/translation.h"

namespace chirpomat {
namespace {

// Three bytes, less the 255,255,255 that ends a pattern.
constexpr std::int32_t kMaxPeriod = 16777214;
// An assembler takes -128..-1 for 128..255.
constexpr std::int32_t kMinByte = -128;
constexpr std::int32_t kMaxByte = 255;

[[noreturn]] void refuse(std::int32_t bar, int slot, std::string_view what, std::int64_t value,
                         std::string_view room, std::int32_t min, std::int32_t max) {
    throw LimitError(
        trFormat("Голос {}, такт {}: {} {} не помещается в {} (допустимо от {} до {})",
                 {std::to_string(slot + 1), std::to_string(bar), what, std::to_string(value), room,
                  std::to_string(min), std::to_string(max)}));
}

void refuseBeyondAByte(const Pattern& pattern, int slot, std::string_view what,
                       std::int32_t value) {
    if (value < kMinByte || value > kMaxByte) {
        refuse(pattern.bar, slot, what, value, tr("байт"), kMinByte, kMaxByte);
    }
}

// Whether every row's numbers fit, in one branch-free pass the compiler can
// vectorise: every new bar pays for this, and the lines need walking only in
// the rare song that holds a number out of range.
bool everyRowFits(const Pattern& pattern) {
    // Shifted in unsigned arithmetic, where the ends of the range wrap around.
    const auto fitsAByte = [](std::int32_t v) {
        return static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(kMinByte) <=
               std::uint32_t{kMaxByte - kMinByte};
    };
    bool fits = true;
    for (std::size_t r = 0; r < pattern.size(); ++r) {
        fits &= static_cast<std::uint32_t>(pattern.periods[r]) <= std::uint32_t{kMaxPeriod};
        fits &= fitsAByte(pattern.pitchbytes[r]);
        fits &= fitsAByte(pattern.notes[r]);
    }
    return fits;
}

}  // namespace

void refuseValuesBeyondTheirBytes(const Pattern& pattern, int slot) {
    if (everyRowFits(pattern)) return;
    // Only what the lines carry counts: a run writes the pitch byte of its
    // first row and the note of its last, whatever the rows between hold.
    forEachRowLine(pattern.periods, [&](std::size_t first, std::size_t rows) {
        const std::int32_t period = pattern.periods[first];
        if (period < 0 || period > kMaxPeriod) {
            refuse(pattern.bar, slot, tr("период"), period, tr("три байта"), 0, kMaxPeriod);
        }
        refuseBeyondAByte(pattern, slot, tr("байт питча"), pattern.pitchbytes[first]);
        refuseBeyondAByte(pattern, slot, tr("нота"), pattern.notes[first + rows - 1]);
    });
}

void refuseNoteBeyondAByte(std::int64_t note, int slot, std::int32_t bar) {
    refuse(bar, slot, tr("нота"), note, tr("байт"), kMinByte, kMaxByte);
}

}  // namespace chirpomat
