#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "state/records.h"

namespace chirpomat {

// A colour of the picture, as its pixels hold it.
struct PictureColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const PictureColour&, const PictureColour&) = default;
};

// The page the picture lies on.
inline constexpr PictureColour kPictureBackground{255, 255, 255};
// The shade of a bar that repeats an earlier one.
inline constexpr PictureColour kPictureRepeatShade{226, 234, 246};
// Every lost note's mark; the reason gives its shape.
inline constexpr PictureColour kPictureLossColour{235, 0, 20};

// Each voice's colour, muted enough that the loss marks stand out against
// every one of them. Apart from the picture, so that the window's voice
// switches wear the same colours.
inline constexpr std::array<PictureColour, kVoiceCount> kPictureVoiceColours{{
    {31, 119, 180},
    {44, 160, 44},
    {255, 127, 14},
    {148, 103, 189},
    {140, 86, 75},
    {23, 190, 207},
    {188, 189, 34},
    {227, 119, 194},
    {127, 127, 127},
    {57, 59, 121},
    {99, 121, 57},
    {140, 109, 49},
    {82, 84, 163},
    {107, 110, 207},
    {181, 207, 107},
    {231, 186, 82},
}};

// The colour voice `voice` (from 0) is drawn in.
constexpr PictureColour pictureVoiceColour(int voice) {
    return kPictureVoiceColours[static_cast<std::size_t>(voice) % kPictureVoiceColours.size()];
}

}  // namespace chirpomat
