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

bool fitsAByte(std::int32_t value) { return value >= kMinByte && value <= kMaxByte; }

}  // namespace

void refuseValuesBeyondTheirBytes(const Pattern& pattern, int slot) {
    // Every new bar pays for this walk, so the texts of a refusal are only
    // looked up once one is due.
    for (const PatternRun& run : pattern.runs) {
        if (run.period < 0 || run.period > kMaxPeriod) {
            refuse(pattern.bar, slot, tr("период"), run.period, tr("три байта"), 0, kMaxPeriod);
        }
        if (!fitsAByte(run.pitchbyte)) {
            refuse(pattern.bar, slot, tr("байт питча"), run.pitchbyte, tr("байт"), kMinByte,
                   kMaxByte);
        }
        if (!fitsAByte(run.note)) {
            refuse(pattern.bar, slot, tr("нота"), run.note, tr("байт"), kMinByte, kMaxByte);
        }
    }
}

void refuseNoteBeyondAByte(std::int64_t note, int slot, std::int32_t bar) {
    refuse(bar, slot, tr("нота"), note, tr("байт"), kMinByte, kMaxByte);
}

}  // namespace chirpomat
