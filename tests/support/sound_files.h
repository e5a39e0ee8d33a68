#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace chirpomat::test {

// A sound file as libsndfile reads it back.
struct SoundFileContents {
    int type = 0;                         // the SF_FORMAT_TYPEMASK part: WAV, FLAC or OGG
    int rate = 0;                         // samples a second
    int channels = 0;                     // 1: the render is mono
    std::int64_t frames = 0;              // samples per channel
    std::vector<std::int16_t> samples{};  // every sample as 16 bits, channels interleaved
};

// Throws std::runtime_error when libsndfile cannot read the file.
SoundFileContents readSoundFile(const std::filesystem::path& path);

}  // namespace chirpomat::test
