#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "app/settings.h"
#include "convert_options.h"
#include "start_files.h"

namespace chirpomat::cli {

// The files one song's conversion reads and writes.
struct SongFiles {
    std::string song;                    // the MIDI file converted
    std::optional<std::string> output;   // where to write the assembler file; none: music.asm
    std::optional<std::string> report;   // where to write the loss report as JSON
    std::optional<std::string> picture;  // where to draw what the conversion made of the song
};

// Converts one song as `options` ask: its assembler file, set.txt, the report
// on `out`, and the loss report and picture when asked for. A malformed
// instrument option or step throws UsageError; every other failure goes to
// `err`. Returns the exit status.
int convertSongFile(const ConvertOptions& options, const SongFiles& files, std::ostream& out,
                    std::ostream& err);

// What a song's conversion takes from the command around it: the start files
// and the instrument options, read once however many songs it converts.
struct SongStart {
    const TemplateLibrary& templates;
    const StartFiles& start;
    std::span<const InstrumentEdit> edits;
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
