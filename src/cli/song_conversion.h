#pragma once

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_files.h"
#include "base/output_set.h"
#include "conversion/convert_song.h"
#include "convert_options.h"
#include "settings/set_txt_file.h"
#include "song_settings_file.h"
#include "start_files.h"

namespace chirpomat::cli {

// The files one song's conversion reads and writes.
struct SongFiles {
    std::string song;                    // the MIDI file converted
    std::optional<std::string> output;   // where to write the assembler file; none: music.asm
    std::optional<std::string> report;   // where to write the loss report as JSON
    std::optional<std::string> picture;  // where to draw what the conversion made of the song
    SettingsFileChoice settings;         // the song's settings, read first and written back
};

// Hears of a conversion whose outputs are all written, for a caller that
// tells of it in its own words.
using ConversionDone = std::function<void(const ConversionResult&)>;

// Adds files a caller makes of the conversion's result to the outputs the
// conversion puts in place together, so that they too appear with the rest
// or not at all.
using ExtraOutputs = std::function<void(const ConversionResult&, OutputSet&)>;

// The options whose FILE a batch lets be left out.
inline constexpr std::array<std::string_view, 2> kOptionalFileOptions = {"--report", "--picture"};

// Adds what every command that converts a song takes, in the order its help
// shows them: -o, the conversion options, --report, --picture and the settings
// file's options. `namesOptional`: --report and --picture may come without a
// file, for a batch to name each song's.
void addSongConversionOptions(CLI::App& command, ConvertOptions& options, SongFiles& files,
                              bool namesOptional);

// The files a song's conversion writes, the settings file aside, as its
// messages name them.
std::vector<CommandFile> convertOutputs(const SongFiles& files);

// Converts one song as `options` ask, starting from its settings file: its
// assembler file, the loss report and picture when asked for, and what
// `extra` adds, all or none of them; then set.txt and the settings file, the
// report on `out`, and tells `done`. A malformed instrument option or step
// throws UsageError; every other failure goes to `err` and leaves every file
// as it was. Returns the exit status.
int convertSongFile(const ConvertOptions& options, const SongFiles& files, std::ostream& out,
                    std::ostream& err, const ConversionDone& done = {},
                    const ExtraOutputs& extra = {});

// What a song's conversion takes from the command around it: the start files
// and the instrument options, read once however many songs it converts.
struct SongStart {
    const TemplateLibrary& templates;  // templates.txt, for --template
    const StartFiles& start;           // set.txt and templates.txt's names, as read at the start
    std::span<const InstrumentEdit> edits;  // the instrument options, in the order given
    // A song converted alone warns about its --voices and saves set.txt
    // itself; a batch does both once for all its songs.
    bool wholeCommand;
};

// One song of a batch: as convertSongFile, once the batch has checked where
// its files go, read the start files and saved set.txt.
int convertBatchSong(const ConvertOptions& options, const SongFiles& files, const SongStart& start,
                     std::ostream& out, std::ostream& err);

// Saves the budget and directives for the window's next start; failing to
// only earns a warning on `err`.
void saveStartSettings(const Settings& settings, std::ostream& err);

}  // namespace chirpomat::cli
