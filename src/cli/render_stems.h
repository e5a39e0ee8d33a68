#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "audio/voice_selection.h"

namespace chirpomat::cli {

// A sound file the command writes: the song, or one voice's stem.
struct RenderOutput {
    std::string label;  // as messages name it
    std::filesystem::path path;
    VoiceSelection voices;  // the voices it holds
    int stemVoice = -1;     // the stem's voice, from 0; -1: the song
};

// The stem of voice `voice` (from 0) in `folder`: "voice01" to "voice16", so
// that they sort in the voices' order, of the same type as `target`.
std::filesystem::path stemPath(const std::filesystem::path& folder, int voice,
                               const std::filesystem::path& target);

// The stems in `folder` that this render does not write over, `written`:
// left from an earlier render of other voices or of another type, they would
// pass for this one's. They are the person's files, so they stay.
std::vector<std::string> earlierStems(const std::filesystem::path& folder,
                                      const std::vector<std::filesystem::path>& written);

// Throws Error unless the stems can go into `folder`: a folder there, or
// one that can be made where it is named.
void checkStemFolder(const std::filesystem::path& folder, const std::vector<RenderOutput>& stems);

// The stems' folder, made unless it is there (its parent must be), and
// removed again unless kept: a render that fails leaves no folder it made.
class StemFolder {
public:
    explicit StemFolder(std::filesystem::path folder);
    ~StemFolder();
    StemFolder(const StemFolder&) = delete;
    StemFolder& operator=(const StemFolder&) = delete;

    // The render went through: the folder stays.
    void keep() { made_ = false; }

private:
    std::filesystem::path folder_;
    bool made_ = false;  // whether this object made the folder and has yet to remove it
};

}  // namespace chirpomat::cli
