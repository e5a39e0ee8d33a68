#pragma once

#include <string>
#include <string_view>

#include "conversion/convert_song.h"

namespace chirpomat {

// An instrument's row in the list once a conversion has counted it: its name,
// the notes it struck per voice line and, when any of its voices sounded, the
// most that sounded at once per line. An instrument left without lines is
// counted as if it had one, so its row still tells how often it was struck.
std::string countedInstrumentRow(std::string_view name, const InstrumentCounts& counts,
                                 int lineCount);

// The message box a successful Convert ends with: whether everything fitted,
// then the bars, bytes and seconds music.asm holds.
std::string conversionReport(const ConversionSummary& summary);

}  // namespace chirpomat
