#include "fit/candidate_evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "report/loss_report.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

using test::Bytes;

constexpr std::int32_t kStep = 24;
constexpr std::uint32_t kBar = 4 * 96;  // 16 rows at step 24
constexpr std::uint32_t kRow = kStep;
constexpr std::int64_t kMelodyLine = 4;

// Events at their ticks, in the order given where ticks are equal, as one track body.
Bytes trackOf(std::vector<std::pair<std::uint32_t, Bytes>> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes body;
    std::uint32_t now = 0;
    for (const auto& [tick, bytes] : events) {
        test::appendVlq(body, tick - now);
        body.insert(body.end(), bytes.begin(), bytes.end());
        now = tick;
    }
    body.insert(body.end(), test::kEndOfTrack.begin(), test::kEndOfTrack.end());
    return body;
}

Bytes on(std::uint8_t channel, std::uint8_t note) {
    return {static_cast<std::uint8_t>(0x90 | channel), note, 0x40};
}
Bytes off(std::uint8_t channel, std::uint8_t note) {
    return {static_cast<std::uint8_t>(0x80 | channel), note, 0x40};
}

PreparedSong prepared(Bytes bytes) {
    PreparedSong song;
    song.bytes = std::move(bytes);
    song.survey = surveySong(song.bytes);
    return song;
}

// A new note in each of bars 1 and 2, the second held into bar 3; in bar 3 a
// note at row 4 and another at row 8; a last note in bar 4. Cut where bar 2
// is the last whole one, the second pass reads on into bar 3 up to the note
// at row 4 and stops there, leaving the note at row 8 unread.
Bytes stopsInsideItsLastBar() {
    return test::smf(0, 96,
                     {trackOf({{0, on(0, 60)},
                               {kBar, off(0, 60)},
                               {kBar, on(0, 62)},
                               {2 * kBar + 4 * kRow, on(0, 64)},
                               {2 * kBar + 8 * kRow, off(0, 62)},
                               {2 * kBar + 8 * kRow, on(0, 67)},
                               {3 * kBar, off(0, 64)},
                               {3 * kBar, off(0, 67)},
                               {3 * kBar, on(0, 69)},
                               {4 * kBar, off(0, 69)}})});
}

// The budget that runs out on the patterns of bar 3.
constexpr std::int32_t kBudgetCuttingInBar3 = 170;

TEST(CutInsideABar, TheUnreadNotesOfThePartlyReadBarAreLostToTheCut) {
    const PreparedSong song = prepared(stopsInsideItsLastBar());
    ConversionRequest request;
    request.step = kStep;
    request.budget = kBudgetCuttingInBar3;
    ConversionOutputs outputs;
    outputs.askedNotes = true;
    const ConversionResult result = convertSong(song.bytes, request, outputs);
    ASSERT_TRUE(result.cut);
    ASSERT_EQ(result.summary.bars, 3) << "bar 3, read up to its row 4, is the last kept";
    ASSERT_EQ(result.extent.row, 4);

    // Notes at bar 3 row 8 and in bar 4 were never read by the pass whose file is the result.
    EXPECT_EQ(result.losses.count(LossReason::afterCut), 2);
    EXPECT_EQ(result.losses.linesLost(), 2);
    EXPECT_EQ(lossSummaryLine(result.losses), "lost 2 voice lines (2 notes): 2 after-cut");

    const Evaluation e = evaluateCandidate(song, request);
    ASSERT_FALSE(e.refused);
    EXPECT_EQ(e.outcome.linesAfterCut, 2);
    EXPECT_EQ(e.outcome.weightedLoss, 2 * kMelodyLine);
}

// Sixteen notes of instrument 0 (channel 1) and sixteen of instrument 1
// (channel 2), each struck together at its tick and held to bar 4.
struct HeardCase {
    const char* name;
    std::uint32_t firstStrikes;   // tick of instrument 0's notes
    std::uint32_t secondStrikes;  // tick of instrument 1's notes
    bool takeover;
    std::int32_t firstDelay;  // rows of delay on instrument 0's line
    bool firstHeardNowhere;
};

void PrintTo(const HeardCase& c, std::ostream* os) { *os << c.name; }

const HeardCase kHeardCases[] = {
    // Its voices sounded a whole bar before the other's notes took them.
    {"HeardUntilItsVoicesWereTakenOver", 0, kBar, true, 0, false},
    // A delayed line ends as its delay does, so none of its lines sounds;
    // the other's notes take one of its voices, and it loses only that.
    {"OneLineTakenOverTheRestNeverSounded", 0, kBar, true, 32, true},
    {"NeverGotAVoice", kBar, 0, false, 0, true},
};

Bytes twoChords(const HeardCase& c) {
    std::vector<std::pair<std::uint32_t, Bytes>> events{{0, {0xC1, 0x01}}};
    for (std::uint8_t k = 0; k < 16; ++k) {
        events.push_back({c.firstStrikes, on(0, static_cast<std::uint8_t>(40 + k))});
        events.push_back({c.secondStrikes, on(1, static_cast<std::uint8_t>(60 + k))});
        events.push_back({3 * kBar, off(0, static_cast<std::uint8_t>(40 + k))});
        events.push_back({3 * kBar, off(1, static_cast<std::uint8_t>(60 + k))});
    }
    return test::smf(0, 96, {trackOf(std::move(events))});
}

class HeardNowhereTest : public ::testing::TestWithParam<HeardCase> {};

TEST_P(HeardNowhereTest, OnlyAnInstrumentNoLineOfWhichSoundedIsHeardNowhere) {
    const HeardCase& c = GetParam();
    ConversionRequest request;
    request.step = kStep;
    request.takeover = c.takeover;
    request.instruments[0].lines = {VoiceLine{.delay = c.firstDelay}};
    const Evaluation e = evaluateCandidate(prepared(twoChords(c)), request);
    ASSERT_FALSE(e.refused);
    ASSERT_GT(e.outcome.weightedLoss, 0) << "instrument 0 loses lines in every case";
    const std::vector<int> expected =
        c.firstHeardNowhere ? std::vector<int>{0} : std::vector<int>{};
    EXPECT_EQ(e.instrumentsAllLost, expected);
}

INSTANTIATE_TEST_SUITE_P(Instruments, HeardNowhereTest, ::testing::ValuesIn(kHeardCases),
                         test::CaseName{});

}  // namespace
}  // namespace chirpomat
