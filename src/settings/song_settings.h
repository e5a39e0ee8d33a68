#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "conversion/conversion_request.h"
#include "state/records.h"

namespace chirpomat {

// The settings a song is converted with live beside it, so that the next
// Open or `convert` starts where the last successful conversion left off.
inline constexpr std::string_view kSongSettingsExtension = ".chirpomat";
// The newest layout this program reads and the one it writes; a file of a
// newer one is refused rather than half understood.
inline constexpr std::int64_t kSongSettingsFormat = 1;

// A settings file this program cannot take. what() names the file, the line
// and, where there is one, the key.
class SongSettingsError : public Error {
public:
    using Error::Error;
};

// NAME.chirpomat beside NAME.mid: the song's extension replaced.
std::filesystem::path songSettingsPathFor(const std::filesystem::path& song);

// Instruments by list index: whether each is one of a kind.
using InstrumentFlags = std::array<bool, kInstrumentCount>;

// What a settings file holds.
struct SongSettings {
    // The request read from: every setting the file gives, and what it
    // leaves out as it was there (the step stays none when neither gives one).
    ConversionRequest request;
    // The list indices of the instruments the file names, in its order.
    std::vector<int> instrumentsNamed;
    // Those of them it marks `absent = true`: the song did not play them
    // when the file was written, and their settings wait for its return.
    std::vector<int> instrumentsAbsent;
    // Whether the file gives the budget: set.txt keeps one as well, which
    // counts only when the file gives none.
    bool givesBudget = false;
};

// Reads `text`, the contents of the file `path` (used only in messages).
// Throws SongSettingsError for text that is not TOML, a key it does not know,
// a value of the wrong type or out of range, or a newer format. A file that
// gives no format is read as this one, so a few lines typed by hand will do;
// an instrument's name is for people and is not held against its index.
// What the file leaves out keeps its value in `start`.
SongSettings parseSongSettings(std::string_view text, const std::filesystem::path& path,
                               const ConversionRequest& start = {});

// Reads the file at `path`: IoError when it cannot be read, SongSettingsError
// as parseSongSettings.
SongSettings readSongSettings(const std::filesystem::path& path,
                              const ConversionRequest& start = {});

// Of the instruments `candidates` marks, as those a settings file names, the
// ones whose settings a file keeps while the song does not play them
// (`notes` 0), for when it plays them again: those `request` gives other
// settings than their defaults, as an instrument left at them loses nothing.
InstrumentFlags keptWhileAbsent(const ConversionRequest& request,
                                const std::array<std::int32_t, kInstrumentCount>& notes,
                                const InstrumentFlags& candidates);

// The instruments `indices` lists, as flags.
InstrumentFlags instrumentFlags(std::span<const int> indices);

// The file's text for `request`. Instruments are listed where `notes` (the
// song's notes per instrument, as SongSurvey counts them) is not 0, and
// marked `absent = true` where `kept` keeps one the song does not play.
std::string songSettingsText(const ConversionRequest& request,
                             const std::array<std::int32_t, kInstrumentCount>& notes,
                             const InstrumentFlags& kept);

// Writes songSettingsText to `path` atomically: a failed write leaves the
// file that was there.
void writeSongSettings(const std::filesystem::path& path, const ConversionRequest& request,
                       const std::array<std::int32_t, kInstrumentCount>& notes,
                       const InstrumentFlags& kept);

}  // namespace chirpomat
