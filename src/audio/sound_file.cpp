#include "audio/sound_file.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "state/errors.h"
#include "state/files.h"
#include "state/translation.h"

namespace chirpomat {

namespace {

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFilePtr = std::unique_ptr<SNDFILE, SoundFileCloser>;

// Samples rendered and written at a time.
constexpr std::size_t kBlockSamples = 16384;

// libsndfile's format for `out`, by its extension.
int formatOf(const std::filesystem::path& out) {
    std::string type = out.extension().string();
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type == ".wav") return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    if (type == ".flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (type == ".ogg") return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    throw Error(
        trFormat("Cannot write {}: unknown sound file type '{}': use .wav, .flac or .ogg",
                 {escapeUnprintable(out.string()), escapeUnprintable(out.extension().string())}));
}

IoError writeError(const std::filesystem::path& out, SNDFILE* file) {
    return IoError(
        trFormat("Cannot write {}: {}", {escapeUnprintable(out.string()), sf_strerror(file)}));
}

}  // namespace

void refuseUnknownSoundFileType(const std::filesystem::path& out) { formatOf(out); }

void writeSoundFile(const std::filesystem::path& out, SongRenderer& renderer,
                    const SoundFileProgress& progress) {
    SF_INFO info{};
    info.samplerate = renderer.sampleRate();
    info.channels = 1;
    info.format = formatOf(out);

    AtomicFile file(out);
    // libsndfile seeks back to finish a header, so it writes to a file it can
    // seek in and leaves closing it to AtomicFile, which then puts it in place.
    SoundFilePtr sound(sf_open_fd(file.seekableDescriptor(), SFM_WRITE, &info, SF_FALSE));
    if (!sound) throw writeError(out, nullptr);

    std::vector<std::int16_t> block(kBlockSamples);
    const auto tell = [&] {
        if (progress) progress(renderer.samplesDone(), renderer.totalSamples());
    };
    tell();
    for (std::size_t count; (count = renderer.render(block)) > 0;) {
        const auto wanted = static_cast<sf_count_t>(count);
        if (sf_write_short(sound.get(), block.data(), wanted) != wanted) {
            throw writeError(out, sound.get());
        }
        tell();
    }
    // Closing finishes the header and the last compressed block, and can
    // fail as any write can.
    if (sf_close(sound.release()) != 0) throw writeError(out, nullptr);
    file.commit();
}

}  // namespace chirpomat
