#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "report/loss_report.h"
#include "support/app_fixture.h"
#include "support/case_names.h"

namespace chirpomat {
namespace {

using test::AppTest;
using test::Bytes;
using test::chord;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr std::uint8_t kVelocity = 0x40;

// The same note struck at row 0 and again at row 3 (three steps of 24 ticks)
// without being released.
Bytes repeatedNote() {
    return {0x00, 0x90, 50, kVelocity, 72, 0x90, 50, kVelocity, 0x81, 0x10, 0x80, 50, 0x40};
}

void editInstrument(test::TestedApplication& app, int index,
                    const std::function<void(Controls&)>& edit) {
    app.editInstrument(index);
    edit(app.controls());
    app.storeEditedInstrument();
}

struct LossCase {
    std::string name;
    Bytes body;
    std::function<void(test::TestedApplication&)> setUp;      // after Open, before Convert
    std::vector<std::pair<LossReason, std::int64_t>> counts;  // the reasons not listed: none
    std::vector<LostNote> firstLosses;  // the first losses, in order, as listed
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

LostNote piano(int bar, int row, int note, LossReason reason) {
    return LostNote{.place = {.bar = bar, .row = row, .keptBar = bar - 1},
                    .channel = 1,
                    .note = note,
                    .instrument = 0,
                    .reason = reason};
}

const LossCase kLossCases[] = {
    {"twenty notes at once lose four for want of voices",
     chord(20),
     [](test::TestedApplication&) {},
     {{LossReason::noFreeVoice, 4}},
     {piano(1, 0, 56, LossReason::noFreeVoice), piano(1, 0, 57, LossReason::noFreeVoice),
      piano(1, 0, 58, LossReason::noFreeVoice), piano(1, 0, 59, LossReason::noFreeVoice)}},
    // The voices all hold until release, so each newcomer takes slot 0: the
    // first note, then each newcomer in turn but the last.
    {"twenty notes with takeover cut four short",
     chord(20),
     [](test::TestedApplication& app) { app.controls().takeover = true; },
     {{LossReason::takenOver, 4}},
     {piano(1, 0, 40, LossReason::takenOver), piano(1, 0, 56, LossReason::takenOver),
      piano(1, 0, 57, LossReason::takenOver), piano(1, 0, 58, LossReason::takenOver)}},
    {"twenty notes of an unused instrument",
     chord(20),
     [](test::TestedApplication& app) {
         editInstrument(app, 0, [](Controls& c) { c.useInstrument = false; });
     },
     {{LossReason::instrumentOff, 20}},
     {piano(1, 0, 40, LossReason::instrumentOff)}},
    // Whether the editor or --voices left it so, its notes are told as lost.
    {"twenty notes of an instrument left without voice lines",
     chord(20),
     [](test::TestedApplication& app) {
         editInstrument(app, 0, [](Controls& c) { c.voiceLinesText = {"1.2.3", ""}; });
     },
     {{LossReason::instrumentOff, 20}},
     {piano(1, 0, 40, LossReason::instrumentOff), piano(1, 0, 41, LossReason::instrumentOff)}},
    {"a velocity at a voice line's threshold",
     chord(1, 40, 0x90, 64),
     [](test::TestedApplication& app) {
         editInstrument(app, 0, [](Controls& c) {
             c.voiceLinesText = {"0.0.0.0.0", "0.64.0.0.0"};
         });
     },
     {{LossReason::belowVelocity, 1}},
     {piano(1, 0, 40, LossReason::belowVelocity)}},
    // A drum plays four voice lines, and each is lost.
    {"a drum with the drums left out",
     chord(1, 36, 0x99),
     [](test::TestedApplication& app) { app.controls().drums = false; },
     {{LossReason::instrumentOff, 4}},
     {LostNote{.place = {.bar = 1, .row = 0, .keptBar = 0},
               .channel = 10,
               .note = 36,
               .instrument = kFirstDrumInstrument + 36,
               .reason = LossReason::instrumentOff}}},
    {"a piano note with only the drums converted",
     chord(1),
     [](test::TestedApplication& app) { app.controls().drumsOnly = true; },
     {{LossReason::instrumentOff, 1}},
     {piano(1, 0, 40, LossReason::instrumentOff)}},
    // The sampler counts notes 24 below MIDI.
    {"a note the transposition takes below the lowest",
     chord(1, 23),
     [](test::TestedApplication&) {},
     {{LossReason::outOfRange, 1}},
     {piano(1, 0, 23, LossReason::outOfRange)}},
    {"the lowest note the transposition keeps",
     chord(1, 24),
     [](test::TestedApplication&) {},
     {},
     {}},
    // Less 24, the lowest transposition would wrap round to the highest.
    {"the lowest transposition there is",
     chord(1, 127),
     [](test::TestedApplication& app) { app.controls().transposeText = "-2147483648"; },
     {{LossReason::outOfRange, 1}},
     {piano(1, 0, 127, LossReason::outOfRange)}},
    {"a note struck again while it sounds",
     repeatedNote(),
     [](test::TestedApplication&) {},
     {{LossReason::alreadySounding, 1}},
     {piano(1, 3, 50, LossReason::alreadySounding)}},
    {"losses in the skipped bars are not losses",
     test::cat({chord(20), chord(1)}),
     [](test::TestedApplication& app) { app.controls().startBarText = "1"; },
     {},
     {}},
    {"the bars after the budget's cut",
     test::newNoteEveryBar(20),
     [](test::TestedApplication& app) { app.controls().budgetText = "600"; },
     {{LossReason::afterCut, 9}},
     {}},
    {"a song that loses nothing", chord(16), [](test::TestedApplication&) {}, {}, {}},
};

class LossRecordTest : public AppTest, public ::testing::WithParamInterface<LossCase> {};

std::string describe(const LostNote& l) {
    return "bar " + std::to_string(l.place.bar) + " row " + std::to_string(l.place.row) +
           " channel " + std::to_string(l.channel) + " note " + std::to_string(l.note) +
           " instrument " + std::to_string(l.instrument) + " " +
           std::string(lossReasonName(l.reason));
}

TEST_P(LossRecordTest, RecordsWhatBecameOfEachNote) {
    const LossCase& c = GetParam();
    openWithStep24(c.body);
    c.setUp(app);
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    ASSERT_TRUE(app.lastLosses());
    const LossRecord& losses = *app.lastLosses();

    std::vector<std::int64_t> expected(kLossReasonCount, 0), actual;
    for (const auto& [reason, n] : c.counts) expected[static_cast<int>(reason)] = n;
    for (int r = 0; r < kLossReasonCount; ++r) actual.push_back(losses.count(LossReason(r)));
    EXPECT_THAT(actual, ElementsAreArray(expected));

    std::vector<std::string> first, wanted;
    for (std::size_t i = 0; i < c.firstLosses.size() && i < losses.lost().size(); ++i) {
        first.push_back(describe(losses.lost()[i]));
    }
    for (const LostNote& l : c.firstLosses) wanted.push_back(describe(l));
    EXPECT_THAT(first, ElementsAreArray(wanted));
    if (c.counts.empty()) {
        EXPECT_THAT(losses.lost(), IsEmpty());
        EXPECT_EQ(lossSummaryLine(losses), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Songs, LossRecordTest, ::testing::ValuesIn(kLossCases), test::CaseName{});

// A song that loses a note in the first bar a budget cuts off. That note is
// lost to the cut alone, however the cut came about.
struct LossAtTheCutCase {
    std::string name;
    Bytes body;
    std::string budget;
    bool secondPass;             // the budget ran out while the bars were charged
    std::int32_t keptBars;       // the bars music.asm holds; the loss is in the next
    std::int64_t notesAfterCut;  // from that bar on
};

void PrintTo(const LossAtTheCutCase& c, std::ostream* os) { *os << c.name; }

Bytes repeated(const Bytes& bar, int times) {
    Bytes body;
    for (int i = 0; i < times; ++i) body = test::cat({body, bar});
    return body;
}

// Eleven bars of a new note each, then a bar that opens with a note below
// the lowest and holds nothing else, then five bars of notes not heard
// before. The second pass reads on to the first event past its last bar,
// so that note is lost in it too.
Bytes lowNoteOpeningTheBarAfterEleven() {
    Bytes laterNotes;
    for (std::uint8_t note = 50; note < 55; ++note) {
        laterNotes = test::cat(
            {laterNotes, {0x00, 0x90, note, kVelocity}, test::vlq(4 * 96), {0x80, note, 0x40}});
    }
    return test::cat({test::newNoteEveryBar(10),
                      {0x00, 0x90, 40, kVelocity},
                      test::vlq(4 * 96),
                      {0x90, 20, kVelocity, 0x00, 0x80, 40, 0x40},
                      test::vlq(4 * 96),
                      {0x80, 20, 0x40},
                      laterNotes});
}

const LossAtTheCutCase kLossAtTheCutCases[] = {
    // Every bar brings a new pattern and the budget runs out on them.
    {"a second pass ending just before the low note", lowNoteOpeningTheBarAfterEleven(), "600",
     true, 11, 6},
    // A chord of twenty plays sixteen notes, losing four for want of voices;
    // those sixteen repeat the bars before, so the budget holds while the
    // bars are charged and only the order lists are cut, just before it.
    {"order lists cut just before a chord too large",
     test::cat({repeated(chord(16), 6), chord(20), repeated(chord(16), 3)}), "448", false, 6, 68},
};

class LossAtTheCutTest : public AppTest, public ::testing::WithParamInterface<LossAtTheCutCase> {};

TEST_P(LossAtTheCutTest, NotesInTheFirstBarCutAreLostToTheCutAlone) {
    const LossAtTheCutCase& c = GetParam();
    openWithStep24(c.body);
    app.controls().budgetText = c.budget;
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    ASSERT_EQ(app.lastPass()->barLimit.has_value(), c.secondPass);
    ASSERT_EQ(app.lastConversion()->bars, c.keptBars) << "the fixture's cut moved";
    const LossRecord& losses = *app.lastLosses();
    EXPECT_THAT(losses.lost(), IsEmpty());
    EXPECT_EQ(losses.count(LossReason::afterCut), c.notesAfterCut);
    EXPECT_EQ(losses.total(), c.notesAfterCut);
}

INSTANTIATE_TEST_SUITE_P(Songs, LossAtTheCutTest, ::testing::ValuesIn(kLossAtTheCutCases),
                         test::CaseName{});

class LossReportTest : public AppTest {};

TEST_F(LossReportTest, CutSongReportsTheBarAfterItsLastAndTheNotesPastIt) {
    openWithStep24(test::newNoteEveryBar(20));
    app.controls().budgetText = "600";
    ASSERT_TRUE(run(&Application::convert)) << lastError();
    const LossReportHeader header{"song.mid", 24, 16, *app.lastConversion()};
    EXPECT_EQ(lossReportJson(header, *app.lastLosses()),
              "{\"song\": \"song.mid\", \"step\": 24, \"rowsPerBar\": 16, \"bars\": 11, "
              "\"bytes\": 528, \"fits\": false, \"cutAtBar\": 12, \"lost\": [], "
              "\"lostByReason\": {\"no-free-voice\": 0, \"taken-over\": 0, \"below-velocity\": "
              "0, \"instrument-off\": 0, \"out-of-range\": 0, \"already-sounding\": 0, "
              "\"after-cut\": 9}}\n");
    EXPECT_EQ(lossSummaryLine(*app.lastLosses()), "lost 9 voice lines (9 notes): 9 after-cut");
}

}  // namespace
}  // namespace chirpomat
