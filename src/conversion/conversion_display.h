#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/convert_song.h"

namespace chirpomat {

// An instrument's row in the list once a conversion has counted it: its name,
// the notes it struck per voice line and, when any of its voices sounded, the
// most that sounded at once per line. An instrument left without lines is
// counted as if it had one, so its row still tells how often it was struck.
std::string countedInstrumentRow(std::string_view name, const InstrumentCounts& counts,
                                 int lineCount);

// Instrument `index`'s row once `result` has counted it, with the voice lines
// `request` gave it, as many as an instrument holds.
std::string countedInstrumentRow(int index, const ConversionRequest& request,
                                 const ConversionResult& result);

// One row of the instrument list after a conversion.
struct CountedInstrumentRow {
    int index = 0;     // the instrument, 0-255
    std::string text;  // its row, as countedInstrumentRow gives it
};

// The rows of the instruments the song plays (`notes`, the song's notes per
// instrument as SongSurvey counts them, not 0), in index order: what every
// front end lists once `result` is converted as `request` asked.
std::vector<CountedInstrumentRow> countedInstrumentRows(
    const ConversionRequest& request, const ConversionResult& result,
    const std::array<std::int32_t, kInstrumentCount>& notes);

// The message box a successful Convert ends with: whether everything fitted,
// then the bars, bytes and seconds music.asm holds.
std::string conversionReport(const ConversionSummary& summary);

}  // namespace chirpomat
