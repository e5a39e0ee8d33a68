#include "convert_command.h"

#include "base/translation.h"
#include "song_settings_file.h"

namespace chirpomat::cli {

CLI::App* addConvertCommand(CLI::App& cli, ConvertCommand& c) {
    auto* convert =
        cli.add_subcommand("convert", tr("Convert a song to music.asm, or to the file -o names"));
    convert->add_option("SONG", c.songs, tr("MIDI file; several with --out-dir"))->required();
    addSongConversionOptions(*convert, c.options, c.files, true);
    addBatchOptions(*convert, c.batch);
    return convert;
}

int runConvert(const ConvertCommand& c, std::ostream& out, std::ostream& err, bool showProgress) {
    // Told before "several songs": the song after a bare --report is what
    // the option would not take for its FILE.
    if (!c.batch.outDir) refuseUnnamedOutputs(c.files);
    if (isBatch(c.songs.size(), c.batch)) {
        return runBatch(c.options, c.songs, c.files, c.batch, out, err, showProgress);
    }
    SongFiles files = c.files;
    files.song = c.songs.front();
    return convertSongFile(c.options, files, out, err);
}

}  // namespace chirpomat::cli
