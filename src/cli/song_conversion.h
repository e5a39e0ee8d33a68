#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "convert_options.h"
#include "song_settings_file.h"

namespace chirpomat::cli {

// The files one song's conversion reads and writes.
struct SongFiles {
    std::string song;                    // the MIDI file converted
    std::optional<std::string> output;   // where to write the assembler file; none: music.asm
    std::optional<std::string> report;   // where to write the loss report as JSON
    std::optional<std::string> picture;  // where to draw what the conversion made of the song
    SettingsFileChoice settings;         // the song's settings, read first and written back
};

// Converts one song as `options` ask, starting from its settings file: its
// assembler file, set.txt and the settings file, the report on `out`, and the
// loss report and picture when asked for. A malformed
// instrument option or step throws UsageError; every other failure goes to
// `err`. Returns the exit status.
int convertSongFile(const ConvertOptions& options, const SongFiles& files, std::ostream& out,
                    std::ostream& err);

}  // namespace chirpomat::cli
