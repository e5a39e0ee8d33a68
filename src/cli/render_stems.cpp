#include "render_stems.h"

#include <algorithm>
#include <system_error>

#include "audio/sound_file.h"
#include "base/command_files.h"
#include "base/errors.h"
#include "base/translation.h"
#include "song/player.h"

namespace chirpomat::cli {
namespace {

// Whether `name` is one a stem could have: voice01 to voice16 of a sound
// file type.
bool isStemName(const std::filesystem::path& name) {
    const std::string stem = name.stem().string();
    if (stem.size() != 7 || !stem.starts_with("voice")) return false;
    const auto tens = stem[5];
    const auto ones = stem[6];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
    const int number = (tens - '0') * 10 + (ones - '0');
    if (number < 1 || number > kVoiceCount) return false;
    try {
        refuseUnknownSoundFileType(name);
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

// The stem of voice `voice` (from 0) in `folder`: "voice01" to "voice16", so
// that they sort in the voices' order, of the same type as `target`.
std::filesystem::path stemPath(const std::filesystem::path& folder, int voice,
                               const std::filesystem::path& target) {
    const int number = voice + 1;
    return folder / ((number < 10 ? "voice0" : "voice") + std::to_string(number) +
                     target.extension().string());
}

// The stems in `folder` that this render does not write over, `written`:
// left from an earlier render of other voices or of another type, they would
// pass for this one's. They are the person's files, so they stay.
std::vector<std::string> earlierStems(const std::filesystem::path& folder,
                                      const std::vector<std::filesystem::path>& written) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path& path = entry->path();
        if (!isStemName(path.filename())) continue;
        if (std::find(written.begin(), written.end(), path) != written.end()) continue;
        names.push_back(escapeUnprintable(path.filename().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Throws Error unless the stems can go into `folder`: a folder there, or
// one that can be made where it is named.
void checkStemFolder(const std::filesystem::path& folder, const std::vector<RenderOutput>& stems) {
    const std::string label = optionLabel("--stems", folder);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) {
        checkOutputPlace(label, folder);
        return;
    }
    if (!std::filesystem::is_directory(status)) {
        throw Error(trFormat("{}: is not a folder", {label}));
    }
    for (const RenderOutput& stem : stems) checkOutputPlace(stem.label, stem.path);
}

StemFolder::StemFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code error;
    made_ = std::filesystem::create_directory(folder_, error);
    if (error) {
        throw IoError(trFormat("Cannot make the folder {}: {}",
                               {escapeUnprintable(folder_.string()), error.message()}));
    }
}
StemFolder::~StemFolder() {
    std::error_code ignored;
    if (made_) std::filesystem::remove(folder_, ignored);
}

}  // namespace chirpomat::cli
