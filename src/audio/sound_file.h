#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "audio/song_renderer.h"
#include "base/atomic_file.h"

namespace chirpomat {

// Told after each block written: samples done so far and in all.
using SoundFileProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Throws Error unless `out`'s extension names a type writeSoundFile knows:
// .wav, .flac or .ogg, in any case.
void refuseUnknownSoundFileType(const std::filesystem::path& out);

// libsndfile's format for `samples` mono samples written to `out`, by its
// extension: 16-bit PCM in a WAV file, or in an RF64 file once the samples
// pass what a WAV file's 32-bit sizes count; 16-bit FLAC; Ogg Vorbis. Throws
// Error for any other extension.
int soundFileFormat(const std::filesystem::path& out, std::int64_t samples);

// Renders everything `renderer` has left into `out`, mono at its sample
// rate, in soundFileFormat(). Errors name the system's reason when a system
// call failed.
// The file appears only once it is complete; an error or an interrupt
// leaves neither it nor a temporary file behind. `progress` may be empty.
void writeSoundFile(const std::filesystem::path& out, SongRenderer& renderer,
                    const SoundFileProgress& progress);

// As writeSoundFile, into `file`, which the caller commits: `out` is its
// target, which names its type and its errors.
void writeSoundFile(AtomicFile& file, const std::filesystem::path& out, SongRenderer& renderer,
                    const SoundFileProgress& progress);

}  // namespace chirpomat
