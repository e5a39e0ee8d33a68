/*
 * Decodes a whole sound file into memory in one read, after taking its format from the header that
 * opening it fills in.
 */
#include "support/sound_files.h"

#include <sndfile.h>

#include <memory>
#include <stdexcept>

namespace chirpomat::test {

SoundFileContents readSoundFile(const std::filesystem::path& path) {
    // libsndfile requires format to be zero before opening for reading.
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> sound(sf_open(path.c_str(), SFM_READ, &info),
                                                            sf_close);
    if (!sound) throw std::runtime_error("libsndfile cannot read " + path.string());
    SoundFileContents file{.type = info.format & SF_FORMAT_TYPEMASK,
                           .rate = info.samplerate,
                           .channels = info.channels,
                           .frames = info.frames};
    file.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // Cuts the buffer to the count actually read, so a file that ends early leaves no trailing
    // zeros.
    file.samples.resize(static_cast<std::size_t>(sf_read_short(
        sound.get(), file.samples.data(), static_cast<sf_count_t>(file.samples.size()))));
    return file;
}

}  // namespace chirpomat::test
