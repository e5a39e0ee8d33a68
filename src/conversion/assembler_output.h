#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/output_set.h"
#include "conversion/convert_song.h"

namespace chirpomat {

// Where a conversion writes its assembler file unless told otherwise: the
// folder the program runs in.
inline constexpr const char* kOutputFile = "music.asm";

// Converts `song` as `request` asks, the assembler text always among
// `outputs`, into the file `assembler`, started in `files` before the song is
// read so that a place that takes no file costs no conversion. Nothing is put
// in place: the caller adds what else it makes of the result and commits
// `files`, so that a conversion or an output that fails leaves every file as
// it was. The window's Convert and the command line's convert both write
// their outputs through this.
ConversionResult convertToAssembler(std::span<const std::uint8_t> song,
                                    const ConversionRequest& request, ConversionOutputs outputs,
                                    const std::filesystem::path& assembler, OutputSet& files);

}  // namespace chirpomat
