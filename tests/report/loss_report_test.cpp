/*
 * Checks the two forms a LossRecord is reported in: a JSON document and a one-line summary. The
 * first test fixes both to the letter for the same two losses. The summary cases then vary how
 * voice lines, notes and the cut are counted, and the song name cases send awkward bytes through
 * the JSON and read them back with a separate parser. Each test fills its own LossRecord; the JSON
 * also needs a header with the song's name and the conversion's totals.
 */
#include "report/loss_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.h"

namespace chirpomat {
namespace {

// A note of instrument 33 that found every voice busy in bar 12.
constexpr LostNote kNoVoiceInBar12{.place = {.bar = 12, .row = 3, .keptBar = 11},
                                   .channel = 1,
                                   .note = 64,
                                   .instrument = 33,
                                   .reason = LossReason::noFreeVoice};

TEST(LossReportJson, ListsEachLossAndEscapesTheSongName) {
    LossRecord losses;
    losses.lose(kNoVoiceInBar12);
    losses.lose(LostNote{.place = {.bar = 14, .row = 0, .keptBar = 13},
                         .channel = 10,
                         .note = 36,
                         .instrument = 164,
                         .reason = LossReason::instrumentOff});
    // The name holds a quote, a backslash and a control character, each needing an escape of its
    // own. everythingFitted speaks of the song's length, not of its losses, so "fits" is true and
    // "cutAtBar" null although two lines were lost.
    const LossReportHeader header{
        .song = "a \"b\"\\c\x01.mid",
        .step = 24,
        .rowsPerBar = 16,
        .summary = {
            .songPath = "x", .bars = 66, .bytes = 5216, .seconds = 90, .everythingFitted = true}};
    // The whole text is compared, so the order of fields, the reasons with a count of 0 and the
    // final newline are all part of the format.
    EXPECT_EQ(lossReportJson(header, losses),
              "{\"song\": \"a \\\"b\\\"\\\\c\\u0001.mid\", \"step\": 24, \"rowsPerBar\": 16, "
              "\"bars\": 66, \"bytes\": 5216, \"fits\": true, \"cutAtBar\": null, \"lost\": "
              "[{\"bar\": 12, \"row\": 3, \"channel\": 1, \"note\": 64, \"instrument\": 33, "
              "\"reason\": \"no-free-voice\"}, {\"bar\": 14, \"row\": 0, \"channel\": 10, "
              "\"note\": 36, \"instrument\": 164, \"reason\": \"instrument-off\"}], "
              "\"lostByReason\": {\"no-free-voice\": 1, \"taken-over\": 0, \"below-velocity\": "
              "0, \"instrument-off\": 1, \"out-of-range\": 0, \"already-sounding\": 0, "
              "\"after-cut\": 0}}\n");
    // Unlike the JSON, the summary leaves out reasons that lost nothing. Neither loss sets
    // `struck`, yet they count as two notes.
    EXPECT_EQ(lossSummaryLine(losses),
              "lost 2 voice lines (2 notes): 1 no-free-voice, 1 instrument-off; first in bars "
              "12, 14");
}

// A loss as the note handling records it: line of note-on `struck` at `bar`.
LostNote lineOf(std::int64_t struck, LossReason reason, std::int32_t bar = 12) {
    // `struck` tells which note-on a line belongs to: lines with the same number are one note,
    // even when lost in different bars.
    return LostNote{
        .place = {.bar = bar, .row = 0, .keptBar = bar - 1}, .reason = reason, .struck = struck};
}

// The notes and the lines past the cut are given apart, since one note may sound as several voice
// lines.
struct SummaryCase {
    const char* name;
    std::vector<LostNote> lost;
    std::int64_t notesAfterCut;
    std::int64_t linesAfterCut;
    std::string expected;
};

void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class LossSummaryLineTest : public ::testing::TestWithParam<SummaryCase> {};

// The count is of voice lines, as every reason but the cut counts them; the
// notes those lines belong to follow.
TEST_P(LossSummaryLineTest, CountsVoiceLinesAndTheNotesTheyBelongTo) {
    const SummaryCase& c = GetParam();
    LossRecord losses;
    for (const LostNote& lost : c.lost) losses.lose(lost);
    // Bar 100 lies far beyond the bars used here, so the cut adds its counts without dropping any
    // recorded loss. With both counts 0 it leaves no trace in the summary.
    losses.cutAt(100, c.notesAfterCut, c.linesAfterCut);
    EXPECT_EQ(lossSummaryLine(losses), c.expected);
}

// The total is in lines, but the figure before "after-cut" is in notes. In the last case 2 lines
// before the cut and 2 after make 4 lines, 1 and 1 make 2 notes, and the cut shows as "1
// after-cut". Bars are named only for losses before the cut. In the second case the numbers 3, 4,
// 3 make two notes, so lines of one note need not follow each other.
INSTANTIATE_TEST_SUITE_P(
    Losses, LossSummaryLineTest,
    ::testing::Values(
        SummaryCase{"BothLinesOfOneNote",
                    {lineOf(7, LossReason::noFreeVoice), lineOf(7, LossReason::noFreeVoice)},
                    0,
                    0,
                    "lost 2 voice lines (1 note): 2 no-free-voice; in bar 12"},
        // A line is taken over after later notes have lost theirs.
        SummaryCase{"ALineTakenOverAfterLaterNotes",
                    {lineOf(3, LossReason::noFreeVoice), lineOf(4, LossReason::noFreeVoice),
                     lineOf(3, LossReason::takenOver, 13)},
                    0,
                    0,
                    "lost 3 voice lines (2 notes): 2 no-free-voice, 1 taken-over; first in bars "
                    "12, 13"},
        SummaryCase{
            "NotesPastTheCutWithTheirLines", {}, 3, 5, "lost 5 voice lines (3 notes): 3 after-cut"},
        SummaryCase{"LinesBeforeAndNotesAfterTheCut",
                    {lineOf(0, LossReason::belowVelocity), lineOf(0, LossReason::belowVelocity)},
                    1,
                    2,
                    "lost 4 voice lines (2 notes): 2 below-velocity, 1 after-cut; in bar 12"}),
    test::CaseName{});

struct SongNameCase {
    const char* name;
    std::string song;   // the name's bytes as the file system gave them
    std::string shown;  // what a JSON reader reads from the report
};

void PrintTo(const SongNameCase& c, std::ostream* os) { *os << c.name; }

class ReportSongNameTest : public ::testing::TestWithParam<SongNameCase> {};

// A file name is bytes; the report is UTF-8 whatever they are, and every other
// field reads back as it was written.
TEST_P(ReportSongNameTest, ReadsBackAsValidJson) {
    LossRecord losses;
    losses.lose(kNoVoiceInBar12);
    // Here the song did not fit: 10 bars were kept, so "cutAtBar" is 11, the first bar left out
    // when counted from 1.
    const LossReportHeader header{
        .song = GetParam().song,
        .step = 24,
        .rowsPerBar = 16,
        .summary = {
            .songPath = "x", .bars = 10, .bytes = 528, .seconds = 9, .everythingFitted = false}};
    const std::string report = lossReportJson(header, losses);
    // parse throws on bad JSON; asking accept first gives a failure that shows the report itself.
    ASSERT_TRUE(nlohmann::json::accept(report)) << report;
    const nlohmann::json read = nlohmann::json::parse(report);
    // The parser undoes the escapes, so the comparison is with the plain name and not with how the
    // report spells it.
    EXPECT_EQ(read["song"], GetParam().shown);
    EXPECT_EQ(read["bars"], 10);
    EXPECT_EQ(read["bytes"], 528);
    EXPECT_EQ(read["fits"], false);
    EXPECT_EQ(read["cutAtBar"], 11);
    EXPECT_EQ(read["lost"][0]["note"], 64);
    EXPECT_EQ(read["lostByReason"]["no-free-voice"], 1);
}

// Each byte that is not part of valid UTF-8 becomes one U+FFFD, and the valid text around it
// stays. 0xD0 opens a two-byte sequence, but the dot after it cannot continue one, so the byte is
// replaced and the dot kept.
INSTANTIATE_TEST_SUITE_P(
    Names, ReportSongNameTest,
    ::testing::Values(
        SongNameCase{"Utf8", "песня.mid", "песня.mid"},
        SongNameCase{"Cp1251", "\xEF\xE5\xF1\xED\xFF.mid", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.mid"},
        SongNameCase{"CutShortSequence", "\xD0.mid", "\uFFFD.mid"},
        SongNameCase{"ValidBesideInvalid", "я\xFFя.mid", "я\uFFFDя.mid"},
        SongNameCase{"ControlsAndQuotes", "a\"b\"\\c\x01\n.mid", "a\"b\"\\c\x01\n.mid"}),
    test::CaseName{});

}  // namespace
}  // namespace chirpomat
