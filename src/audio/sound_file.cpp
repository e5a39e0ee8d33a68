#include "audio/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "base/errors.h"
#include "base/files.h"
#include "base/translation.h"

namespace chirpomat {

namespace {

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFilePtr = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Samples rendered and written at a time.
constexpr std::size_t kBlockSamples = 16384;

// A RIFF WAV file counts its bytes in 32 bits; past what they hold, less
// room for the header, the file is RF64, which counts them in 64.
constexpr std::int64_t kMostWavDataBytes = 0xFFFFFFFFLL - 0x10000;

// A failed libsndfile call, told by the system's reason when a system call
// failed (`systemError`, errno as the call left it), since libsndfile's own
// words for that can be "Unspecified internal error"; else by libsndfile's.
IoError writeError(const std::filesystem::path& out, int systemError, const char* libraryReason) {
    const char* reason = systemError != 0 ? std::strerror(systemError) : libraryReason;
    return IoError(trFormat("Cannot write {}: {}", {escapeUnprintable(out.string()), reason}));
}

}  // namespace

int soundFileFormat(const std::filesystem::path& out, std::int64_t samples) {
    std::string type = out.extension().string();
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type == ".wav") {
        const bool fits =
            samples <= kMostWavDataBytes / static_cast<std::int64_t>(sizeof(std::int16_t));
        return (fits ? SF_FORMAT_WAV : SF_FORMAT_RF64) | SF_FORMAT_PCM_16;
    }
    if (type == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (type == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    throw Error(
        trFormat("Cannot write {}: unknown sound file type '{}': use .wav, .flac or .ogg",
                 {escapeUnprintable(out.string()), escapeUnprintable(out.extension().string())}));
}

void refuseUnknownSoundFileType(const std::filesystem::path& out) { soundFileFormat(out, 0); }

void writeSoundFile(const std::filesystem::path& out, SongRenderer& renderer,
                    const SoundFileProgress& progress) {
    // The type is refused before a temporary file is made for it.
    soundFileFormat(out, 0);
    AtomicFile file(out);
    writeSoundFile(file, out, renderer, progress);
    file.commit();
}

void writeSoundFile(AtomicFile& file, const std::filesystem::path& out, SongRenderer& renderer,
                    const SoundFileProgress& progress) {
    SF_INFO info{};
    info.samplerate = renderer.sampleRate();
    info.channels = 1;
    info.format = soundFileFormat(out, renderer.totalSamples() - renderer.samplesDone());

    // libsndfile seeks back to finish a header, so it writes to a file it can
    // seek in and leaves closing it to AtomicFile, which then puts it in place.
    // Its errors keep errno as the failed system call left it.
    errno = 0;
    SoundFilePtr sound(sf_open_fd(file.seekableDescriptor(), SFM_WRITE, &info, SF_FALSE));
    if (!sound) {
        const int systemError = errno;
        throw writeError(out, systemError, sf_strerror(nullptr));
    }

    std::vector<std::int16_t> block(kBlockSamples);
    const auto tell = [&] {
        if (progress) progress(renderer.samplesDone(), renderer.totalSamples());
    };
    tell();
    for (std::size_t count; (count = renderer.render(block)) > 0;) {
        const auto wanted = static_cast<sf_count_t>(count);
        errno = 0;
        if (sf_write_short(sound.get(), block.data(), wanted) != wanted) {
            const int systemError = errno;
            throw writeError(out, systemError, sf_strerror(sound.get()));
        }
        tell();
    }
    // Closing finishes the header and the last compressed block, and can
    // fail as any write can.
    errno = 0;
    if (const int error = sf_close(sound.release()); error != 0) {
        const int systemError = errno;
        throw writeError(out, systemError, sf_error_number(error));
    }
}

}  // namespace chirpomat
