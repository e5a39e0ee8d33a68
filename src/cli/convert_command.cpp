#include "convert_command.h"

#include "base/translation.h"
#include "song_settings_file.h"

namespace chirpomat::cli {

CLI::App* addConvertCommand(CLI::App& cli, ConvertCommand& c) {
    auto* convert =
        cli.add_subcommand("convert", tr("Convert a song to music.asm, or to the file -o names"));
    convert->add_option("SONG", c.songs, tr("MIDI file; several with --out-dir"))->required();
    convert
        ->add_option("-o,--output", c.files.output,
                     tr("write the assembler file to FILE instead of music.asm; its folder must "
                        "exist"))
        ->type_name("FILE");
    addConvertOptions(*convert, c.options);
    convert
        ->add_option("--report", c.files.report,
                     tr("write the notes the conversion lost, and why, to FILE as JSON"))
        ->type_name("[FILE]")
        ->expected(0, 1);
    convert
        ->add_option("--picture", c.files.picture,
                     tr("draw the converted song beside the song's own notes to FILE "
                        "(.png, .svg or .pdf)"))
        ->type_name("[FILE]")
        ->expected(0, 1);
    addSettingsFileOptions(*convert, c.files.settings, true);
    addBatchOptions(*convert, c.batch);
    return convert;
}

int runConvert(const ConvertCommand& c, std::ostream& out, std::ostream& err, bool showProgress) {
    if (isBatch(c.songs.size(), c.batch)) {
        return runBatch(c.options, c.songs, c.files, c.batch, out, err, showProgress);
    }
    refuseUnnamedOutputs(c.files);
    SongFiles files = c.files;
    files.song = c.songs.front();
    return convertSongFile(c.options, files, out, err);
}

}  // namespace chirpomat::cli
