#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture_content.h"

namespace chirpomat {

// A stretch of rows that one pitch sounds, or was asked for.
struct PitchSpan {
    std::int64_t first = 0;  // its first row
    std::int64_t end = 0;    // the row after its last
    std::int32_t pitch = 0;  // as the sampler numbers it
    int voice = 0;           // the voice that plays it; unused for asked notes
};

// What a picture shows, worked out once from its content, before its scene
// puts it in place.

// Each voice's notes as stretches of one pitch: runs of the same note join
// across row lines and bar lines, as the player plays them. Voice by voice,
// each in order of time.
std::vector<PitchSpan> voiceSpans(const PictureContent& content);

// The notes the song asked for, each from its note-on to its note-off (a
// held one to the picture's end), in the order the content lists them.
std::vector<PitchSpan> askedSpans(const PictureContent& content);

// For each bar drawn, the earlier bar whose patterns it repeats in every
// voice, or -1.
std::vector<std::int32_t> repeatedBars(const PictureContent& content);

}  // namespace chirpomat
