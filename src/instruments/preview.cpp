#include "instruments/preview.h"

namespace chirpomat {

namespace {
constexpr std::uint32_t kProgramChange = 0xC0;
constexpr std::uint32_t kNoteOn = 0x90;
constexpr std::uint32_t kMelodicKey = 48;
constexpr std::uint32_t kVelocity = 127;
constexpr std::uint32_t kDrumChannel = 9;

constexpr std::uint32_t shortMessage(std::uint32_t status, std::uint32_t d1, std::uint32_t d2) {
    return status + d1 * 256 + d2 * 65536;
}
}  // namespace

PreviewMessages previewMessages(int instrument) {
    const auto b = static_cast<std::uint32_t>(instrument);
    if (b < 128) {
        return {shortMessage(kProgramChange, b, 0), shortMessage(kNoteOn, kMelodicKey, kVelocity)};
    }
    return {shortMessage(kProgramChange + kDrumChannel, 0, 0),
            shortMessage(kNoteOn + kDrumChannel, b - 128, kVelocity)};
}

}  // namespace chirpomat
