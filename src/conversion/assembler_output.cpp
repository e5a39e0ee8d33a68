/*
 * Converts a song and writes its assembler text into a file of the caller's output set.
 */
#include "conversion/assembler_output.h"

namespace chirpomat {

ConversionResult convertToAssembler(std::span<const std::uint8_t> song,
                                    const ConversionRequest& request, ConversionOutputs outputs,
                                    const std::filesystem::path& assembler, OutputSet& files) {
    AtomicFile& file = files.open(assembler);
    // Set whatever the caller passed, as result.text is dereferenced below unchecked.
    outputs.text = true;
    ConversionResult result = convertSong(song, request, outputs);
    file.write(*result.text);
    return result;
}

}  // namespace chirpomat
