// Row lines as the player reads them: a run's length is one byte, and every
// other number on a line is a byte or three. What does not fit must stop the
// conversion before music.asm is replaced, since an assembler would cut it
// short without a word.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "base/errors.h"
#include "engine/pattern_engine.h"
#include "support/app_fixture.h"
#include "support/case_names.h"
#include "support/sampling_state.h"
#include "support/texts.h"

namespace chirpomat {
namespace {

using test::splitCrlf;
using ::testing::Contains;
using ::testing::ElementsAreArray;

// Numbers of more than one byte go out low byte first: 3 * 256 + 232 = 1000.
constexpr std::int32_t kPeriod = 1000;  // 232,3,0 on a line

// Bars are put straight into the bar buffers, so a test can place any
// number on any row, including those the sampler never makes.
class BarBuffersTest : public ::testing::Test {
protected:
    BarBuffersTest() { test::readyToSample(state, 1); }

    // Fills rows from `from` up to but not including `to`, so an empty range such as 255 to 255
    // changes nothing. The range is not checked against the buffer, so callers keep it within the
    // bar.
    void fill(int slot, std::int32_t from, std::int32_t to, RowSample row) {
        for (std::int32_t r = from; r < to; ++r) state.store.barBuffers[slot][r] = row;
    }

    // Shared by the test and the engine built on it: rows and settings changed here after the
    // engine is constructed are what the next recordBar works from, and the byte count is read
    // back from here. As a fixture member it outlives the engine, which is a local of each test.
    ConversionState state;
};

// One bar made of a run and an optional remainder, with the lines it must become. runRows may
// equal barRows but not exceed it, and the entries of lineRows add up to barRows.
struct SplitCase {
    const char* name;
    std::int32_t runRows;  // rows of one period from the start of the bar
    std::int32_t barRows;  // the rest has another period
    // Row counts in the order the lines are written, leaving out the terminator.
    std::vector<int> lineRows;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SplitCase. A failure then shows the case's name instead of a dump of its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

// The base fixture is a plain Test, so the parameter comes in through WithParamInterface rather
// than TestWithParam.
class LongRun : public BarBuffersTest, public ::testing::WithParamInterface<SplitCase> {};

// Slot 0 holds the run and slot 1 the silent bar of the other slots; each
// line of either costs six bytes, as does each pattern's terminator.
TEST_P(LongRun, GoesOutInLinesOfAtMost255Rows) {
    const SplitCase& c = GetParam();
    state.pass.rowsPerBar = c.barRows;
    PatternEngine engine(state);
    engine.beginSampling();
    fill(0, 0, c.runRows, RowSample{.period = kPeriod});
    // One more than kPeriod is enough to end the run, because rows share a line only while their
    // period stays the same. When the run takes up the whole bar this range is empty.
    fill(0, c.runRows, c.barRows, RowSample{.period = kPeriod + 1});
    engine.recordBar();
    engine.finishSampling();
    engine.writeText();

    std::vector<int> written;
    const std::vector<std::string> lines = splitCrlf(engine.text());
    for (std::size_t i = 1; lines[i] != "   db 255,255,255,0,0,0"; ++i) {
        int lo, mid, hi, pitch, rows, note;
        // A line that does not give all six numbers ends the test here, before an unset variable
        // could be used.
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "   db %d,%d,%d,%d,%d,%d", &lo, &mid, &hi, &pitch,
                              &rows, &note),
                  6)
            << lines[i];
        written.push_back(rows);
    }
    EXPECT_THAT(written, ElementsAreArray(c.lineRows));
    // Division rounded up: the silent bar is a single run, so 255 rows take 509 / 255 = 1 line,
    // 256 take 510 / 255 = 2 and 1201 take 1455 / 255 = 5.
    const int silentLines = (c.barRows + 254) / 255;
    const int lineCount = static_cast<int>(c.lineRows.size()) + silentLines;
    // The 2 counts the terminators of the two patterns. For 600 rows there are 3 + 3 lines, so 6 *
    // 8 = 48 bytes are added to the 64, giving 112.
    EXPECT_EQ(state.store.chargedBytes, 32 + 32 + 6 * (lineCount + 2));
}

// The lengths sit on both sides of the limit. An exact multiple such as 510 must not leave an
// empty line behind, and in the 301-row bar the last row gets its own line although the 45-row
// line before it has room, since its period differs.
INSTANTIATE_TEST_SUITE_P(
    Engine, LongRun,
    ::testing::Values(
        SplitCase{.name = "Exactly255", .runRows = 255, .barRows = 255, .lineRows = {255}},
        SplitCase{.name = "OneMore", .runRows = 256, .barRows = 256, .lineRows = {255, 1}},
        SplitCase{.name = "TwoFullLines", .runRows = 510, .barRows = 510, .lineRows = {255, 255}},
        SplitCase{.name = "SixHundred", .runRows = 600, .barRows = 600, .lineRows = {255, 255, 90}},
        SplitCase{.name = "LargestBar",
                  .runRows = 1201,
                  .barRows = 1201,
                  .lineRows = {255, 255, 255, 255, 181}},
        SplitCase{.name = "FollowedByAnotherPeriod",
                  .runRows = 300,
                  .barRows = 301,
                  .lineRows = {255, 45, 1}}),
    test::CaseName{});

// Each line carries the pitch byte of its own first row and the note of its
// own last row, so the player changes them where the sampled rows did.
TEST_F(BarBuffersTest, SplitLinesCarryThePitchByteAndNoteOfTheirOwnEnds) {
    state.pass.rowsPerBar = 600;
    PatternEngine engine(state);
    engine.beginSampling();
    // One period throughout, so only the 255-row limit cuts the run, while pitch byte and note
    // change on each row and a number taken from a neighbouring row would show. The period is 113
    // * 256 + 163 = 29091.
    for (std::int32_t r = 0; r < 600; ++r)
        state.store.barBuffers[0][r] =
            RowSample{.period = 29091, .note = r * 7 % 256, .pitchbyte = r % 256};
    engine.recordBar();
    engine.finishSampling();
    engine.writeText();

    const std::vector<std::string> lines = splitCrlf(engine.text());
    // The lines cover rows 0-254, 255-509 and 510-599. The last one starts with pitch byte 510 %
    // 256 = 254 and ends with note 599 * 7 % 256 = 97. On a line the order is period, pitch byte,
    // row count, note.
    const std::vector<std::string> pattern0 = {"fpat0:;0",
                                               "   db 163,113,0,0,255,242",
                                               "   db 163,113,0,255,255,235",
                                               "   db 163,113,0,254,90,97",
                                               "   db 255,255,255,0,0,0",
                                               ""};
    // Keeps the six-line slice below inside the text; the 6 there has to match the length of
    // pattern0.
    ASSERT_GE(lines.size(), pattern0.size());
    EXPECT_THAT(std::vector(lines.begin(), lines.begin() + 6), ElementsAreArray(pattern0));
    // Two patterns of three lines and a terminator each: the silent bar is 600 rows long as well
    // and splits the same way.
    EXPECT_EQ(state.store.chargedBytes, 32 + 32 + 4 * 6 + 4 * 6);
}

enum class Field { Period, PitchByte, Note };

// Returns a reference into the row, so that a case can overwrite the number it names. Note leaves
// the switch and is served by the final return, which gives each path a value to return.
std::int32_t& fieldOf(RowSample& row, Field field) {
    switch (field) {
        case Field::Period:
            return row.period;
        case Field::PitchByte:
            return row.pitchbyte;
        case Field::Note:
            break;
    }
    return row.note;
}

// Describes a single odd number in an otherwise uniform bar. The row counts from 0 within the bar
// and must be below rowsPerBar.
struct ValueCase {
    const char* name;
    std::int32_t rowsPerBar;
    std::int32_t row;
    Field field;
    // Wider than a byte or three on purpose, so that it can hold the numbers a line cannot.
    std::int32_t value;
    const char* expected;  // the error text, or the line that carries the value
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

// Two silent bars, then slot 2 (voice 3) with one number on one row of bar 2
// and kPeriod, pitch byte 0 and note 0 everywhere else.
class ValueOnARow : public BarBuffersTest, public ::testing::WithParamInterface<ValueCase> {
protected:
    // Runs a whole pass and lets an exception from the engine through to the caller, which decides
    // whether a refusal is expected. The odd number lands in the third bar recorded, which
    // messages call bar 2 because bars count from 0, while slot 2 is called voice 3 because voices
    // count from 1.
    void recordBars(PatternEngine& engine) {
        const ValueCase& c = GetParam();
        // Set before beginSampling, although the engine already exists by now.
        state.pass.rowsPerBar = c.rowsPerBar;
        engine.beginSampling();
        // No row has been filled yet, so this bar and the next are silent.
        engine.recordBar();
        engine.recordBar();
        fill(2, 0, c.rowsPerBar, RowSample{.period = kPeriod});
        // Has to follow the fill, which would overwrite it. An odd period on row 1 of 4 splits the
        // bar into runs of 1, 1 and 2 rows; an odd pitch byte or note leaves the run whole.
        fieldOf(state.store.barBuffers[2][c.row], c.field) = c.value;
        engine.recordBar();
        engine.finishSampling();
        engine.writeText();
    }
};

// A suite of its own, so that its cases carry an error text in `expected` while those of
// AcceptedValue carry a line of output.
class RefusedValue : public ValueOnARow {};

// The refusal comes before the pass ends, so no text is ever written for
// the file; that the old music.asm then stays is ConvertRefusal's below.
TEST_P(RefusedValue, StopsTheConversion) {
    // Stays empty when nothing is thrown, which keeps an accepted value apart from an error with
    // an empty message.
    std::optional<std::string> error;
    // Built outside the try block so that its text can still be examined after the throw.
    PatternEngine engine(state);
    try {
        recordBars(engine);
    } catch (const LimitError& e) {
        // Only LimitError counts as a refusal; an exception of another type leaves the test body
        // and fails it.
        error = e.what();
    }
    ASSERT_TRUE(error.has_value()) << "accepted";
    EXPECT_EQ(*error, GetParam().expected);
    EXPECT_EQ(engine.text(), "");
}

// Period 16777215 would be written 255,255,255, the start of a terminator, so the largest allowed
// is one less. Pitch bytes are placed on a line's first row and notes on its last, the only rows
// whose values are written: a 300-row run splits into rows 0-254 and 255-299, so row 255 opens the
// second line and row 254 closes the first. The range -128 to 255 admits both signed and unsigned
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Engine, RefusedValue,
    ::testing::Values(
        ValueCase{
            .name = "PeriodOfTheTerminator",
            .rowsPerBar = 4,
            .row = 1,
            .field = Field::Period,
            .value = 16777215,
            .expected =
                "Голос 3, такт 2: период 16777215 не помещается в три байта (допустимо от 0 до "
                "16777214)"},
        ValueCase{
            .name = "PeriodBeyondThreeBytes",
            .rowsPerBar = 4,
            .row = 1,
            .field = Field::Period,
            .value = INT32_MAX,
            .expected =
                "Голос 3, такт 2: период 2147483647 не помещается в три байта (допустимо от 0 "
                "до 16777214)"},
        ValueCase{
            .name = "NegativePeriod",
            .rowsPerBar = 4,
            .row = 1,
            .field = Field::Period,
            .value = -1,
            .expected = "Голос 3, такт 2: период -1 не помещается в три байта (допустимо от 0 до "
                        "16777214)"},
        ValueCase{.name = "Note256",
                  .rowsPerBar = 4,
                  .row = 3,
                  .field = Field::Note,
                  .value = 256,
                  .expected =
                      "Голос 3, такт 2: нота 256 не помещается в байт (допустимо от -128 до 255)"},
        ValueCase{.name = "LargestNote",
                  .rowsPerBar = 4,
                  .row = 3,
                  .field = Field::Note,
                  .value = INT32_MAX,
                  .expected =
                      "Голос 3, такт 2: нота 2147483647 не помещается в байт (допустимо от -128 до "
                      "255)"},
        ValueCase{.name = "NoteMinus129",
                  .rowsPerBar = 4,
                  .row = 3,
                  .field = Field::Note,
                  .value = -129,
                  .expected =
                      "Голос 3, такт 2: нота -129 не помещается в байт (допустимо от -128 до 255)"},
        ValueCase{.name = "PitchByte256",
                  .rowsPerBar = 4,
                  .row = 0,
                  .field = Field::PitchByte,
                  .value = 256,
                  .expected =
                      "Голос 3, такт 2: байт питча 256 не помещается в байт (допустимо от -128 до "
                      "255)"},
        ValueCase{.name = "PitchByteMinus129",
                  .rowsPerBar = 4,
                  .row = 0,
                  .field = Field::PitchByte,
                  .value = -129,
                  .expected =
                      "Голос 3, такт 2: байт питча -129 не помещается в байт (допустимо от -128 до "
                      "255)"},
        ValueCase{.name = "PitchByteStartingTheSecondLineOfALongRun",
                  .rowsPerBar = 300,
                  .row = 255,
                  .field = Field::PitchByte,
                  .value = 999,
                  .expected =
                      "Голос 3, такт 2: байт питча 999 не помещается в байт (допустимо от -128 до "
                      "255)"},
        ValueCase{
            .name = "NoteEndingTheFirstLineOfALongRun",
            .rowsPerBar = 300,
            .row = 254,
            .field = Field::Note,
            .value = 1000032,
            .expected = "Голос 3, такт 2: нота 1000032 не помещается в байт (допустимо от -128 до "
                        "255)"}),
    test::CaseName{});

class AcceptedValue : public ValueOnARow {};

TEST_P(AcceptedValue, IsWrittenAsItIs) {
    PatternEngine engine(state);
    ASSERT_NO_THROW(recordBars(engine));
    // Searches the whole text. The silent patterns cannot match by accident, as their lines start
    // with period 0.
    EXPECT_THAT(splitCrlf(engine.text()), Contains(GetParam().expected));
}

// Between a line's first and last row only the period is written.
INSTANTIATE_TEST_SUITE_P(Engine, AcceptedValue,
                         ::testing::Values(ValueCase{.name = "LargestPeriod",
                                                     .rowsPerBar = 4,
                                                     .row = 1,
                                                     .field = Field::Period,
                                                     .value = 16777214,
                                                     .expected = "   db 254,255,255,0,1,0"},
                                           ValueCase{.name = "NoteMinus128",
                                                     .rowsPerBar = 4,
                                                     .row = 3,
                                                     .field = Field::Note,
                                                     .value = -128,
                                                     .expected = "   db 232,3,0,0,4,-128"},
                                           ValueCase{.name = "Note255",
                                                     .rowsPerBar = 4,
                                                     .row = 3,
                                                     .field = Field::Note,
                                                     .value = 255,
                                                     .expected = "   db 232,3,0,0,4,255"},
                                           ValueCase{.name = "PitchByteMinus128",
                                                     .rowsPerBar = 4,
                                                     .row = 0,
                                                     .field = Field::PitchByte,
                                                     .value = -128,
                                                     .expected = "   db 232,3,0,-128,4,0"},
                                           ValueCase{.name = "PitchByte255",
                                                     .rowsPerBar = 4,
                                                     .row = 0,
                                                     .field = Field::PitchByte,
                                                     .value = 255,
                                                     .expected = "   db 232,3,0,255,4,0"},
                                           ValueCase{.name = "PitchByteInsideALine",
                                                     .rowsPerBar = 4,
                                                     .row = 1,
                                                     .field = Field::PitchByte,
                                                     .value = 999,
                                                     .expected = "   db 232,3,0,0,4,0"},
                                           ValueCase{.name = "NoteInsideALine",
                                                     .rowsPerBar = 4,
                                                     .row = 2,
                                                     .field = Field::Note,
                                                     .value = 999,
                                                     .expected = "   db 232,3,0,0,4,0"},
                                           ValueCase{
                                               .name = "PitchByteInsideTheSecondLineOfALongRun",
                                               .rowsPerBar = 300,
                                               .row = 256,
                                               .field = Field::PitchByte,
                                               .value = 999,
                                               .expected = "   db 232,3,0,0,45,0"}),
                         test::CaseName{});

// A bar whose periods equal a stored pattern is written as that pattern, so
// its own pitch bytes and notes never reach the file.
TEST_F(BarBuffersTest, BarReusingAStoredPatternKeepsItsNumbers) {
    state.pass.rowsPerBar = 4;
    PatternEngine engine(state);
    engine.beginSampling();
    fill(0, 0, 4, RowSample{.period = kPeriod, .note = 5, .pitchbyte = 7});
    engine.recordBar();
    // Same periods, but a note and a pitch byte outside -128 to 255. Had the bar been stored as a
    // new pattern, these would have been refused.
    fill(0, 0, 4, RowSample{.period = kPeriod, .note = 300, .pitchbyte = -200});
    ASSERT_NO_THROW(engine.recordBar());
    engine.finishSampling();
    engine.writeText();
    // Indexed by slot and then by bar: both bars of slot 0 must name the same pattern.
    EXPECT_EQ(state.store.order[0][1], state.store.order[0][0]);
    // Pitch byte 7 and note 5 come from the first bar, the one that was stored.
    EXPECT_THAT(splitCrlf(engine.text()), Contains("   db 232,3,0,7,4,5"));
}

// The refusal reaches the window like any other, and the file on disk stays.
class ConvertRefusal : public test::AppTest {};

// Past 32 bits too: a note that wrapped round would be one the song never asked for.
TEST_F(ConvertRefusal, NoteTransposedPastAByteIsShownAndTheOldFileStays) {
    // Note 45 held for a bar at division 96; step 24 gives 16 rows a bar.
    openWithStep24(test::noteHeldFor(4));
    // Recognisable contents that a conversion would not produce, so that a replaced file is
    // noticed.
    const test::Bytes old = {'o', 'l', 'd'};
    test::writeBytes("music.asm", old);
    // The sampler counts notes 24 below MIDI: 45 + 235 - 24 = 256.
    for (const auto& [transpose, shift, note] :
         {std::tuple{"235", "0", "256"}, std::tuple{"1000000", "0", "1000021"},
          std::tuple{"2147483647", "0", "2147483668"}, std::tuple{"24", "2147483647", "2147483692"},
          std::tuple{"2147483647", "2147483647", "4294967315"}}) {
        // The pairs share one loop body, so a failure needs this to tell which transpose and shift
        // it belongs to.
        SCOPED_TRACE(std::string(transpose) + " " + shift);
        app.editInstrument(0);
        // The shift is the first of the five dotted numbers and is added to the note together with
        // the transpose: 45 + 24 + 2147483647 - 24 = 2147483692.
        app.controls().voiceLinesText = {std::string(shift) + ".0.0.0.0"};
        app.controls().transposeText = transpose;
        EXPECT_FALSE(run(&Application::convert));
        // The message must show the full sum. In the last pair, 4294967315 wrapped to 32 bits
        // would be 19, which fits a byte and would pass unnoticed.
        EXPECT_EQ(lastError(), std::string("Голос 1, такт 0: нота ") + note +
                                   " не помещается в байт (допустимо от -128 до 255)");
        // Compared after each attempt, so a pair that touched the file is caught in its own round.
        EXPECT_EQ(test::readBytes("music.asm"), old);
    }
}

}  // namespace
}  // namespace chirpomat
