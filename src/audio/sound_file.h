#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "audio/song_renderer.h"

namespace chirpomat {

// Told after each block written: samples done so far and in all.
using SoundFileProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Throws Error unless `out`'s extension names a type writeSoundFile knows:
// .wav, .flac or .ogg, in any case.
void refuseUnknownSoundFileType(const std::filesystem::path& out);

// Renders everything `renderer` has left into `out`, mono at its sample
// rate: 16-bit PCM for .wav, 16-bit FLAC for .flac, Ogg Vorbis for .ogg.
// The file appears only once it is complete; an error or an interrupt
// leaves neither it nor a temporary file behind. `progress` may be empty.
void writeSoundFile(const std::filesystem::path& out, SongRenderer& renderer,
                    const SoundFileProgress& progress);

}  // namespace chirpomat
