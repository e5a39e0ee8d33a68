#include "conversion/conversion_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instruments/instrument_table.h"

namespace chirpomat {
namespace {

// The rows every front end lists after a conversion: only the instruments the
// song plays, each struck so often per voice line it was given, an instrument
// without lines counted as if it had one and one with more than the editor
// keeps counted with those it keeps.
TEST(CountedInstrumentRows, CountPerLineTheInstrumentsTheSongPlays) {
    struct Case {
        int index;
        std::size_t lines;
        InstrumentCounts counts;
        std::string count;  // what follows the name
    };
    const std::vector<Case> cases = {
        {0, 2, {.notes = 6, .peak = 3}, "  -  3\\1.5"},
        {5, 0, {.notes = 4}, "  -  4"},
        {7, 20, {.notes = 32, .peak = 16}, "  -  2\\1"},
        {kInstrumentCount - 1, 1, {.notes = 9}, "  -  9"},
    };
    ConversionRequest request;
    ConversionResult result;
    std::array<std::int32_t, kInstrumentCount> notes{};
    for (const Case& c : cases) {
        request.instruments[c.index].lines.assign(c.lines, VoiceLine{});
        result.instruments[c.index] = c.counts;
        notes[c.index] = 1;
    }
    // Counted, but not played by the song: not listed.
    result.instruments[9].notes = 5;

    const std::vector<CountedInstrumentRow> rows = countedInstrumentRows(request, result, notes);
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(rows[i].index, cases[i].index);
        EXPECT_EQ(rows[i].text, std::string(instrumentName(cases[i].index)) + cases[i].count);
        EXPECT_EQ(countedInstrumentRow(cases[i].index, request, result), rows[i].text);
    }
}

}  // namespace
}  // namespace chirpomat
