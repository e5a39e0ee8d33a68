#pragma once

#include <span>
#include <string>

#include "conversion/convert_song.h"

namespace chirpomat::test {

// Everything a conversion of `song` gives that a person could see, in one
// text: the report's figures, the cut, the loss report, the reader's
// messages and music.asm; or the error that refused it.
std::string conversionOutcome(std::span<const std::uint8_t> song, const ConversionRequest& request);

// The same of a result already made.
std::string outcomeOf(const ConversionResult& result);

}  // namespace chirpomat::test
