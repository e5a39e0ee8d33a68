#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "fit/candidate_evaluation.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

using test::Bytes;

// The weights the manual page gives a lost voice line.
constexpr std::int64_t kMelodyLine = 4;
constexpr std::int64_t kDrumHit = 1;

constexpr std::int32_t kStep = 24;
constexpr std::uint32_t kBar = 4 * 96;

// What a row strikes in the first bar the budget cuts.
struct CutNoteCase {
    const char* name;
    std::uint8_t channel;  // from 0, as the status byte holds it
    std::uint8_t note;
    std::int64_t weight;  // of each voice line it asks for
};

void PrintTo(const CutNoteCase& c, std::ostream* os) { *os << c.name; }

// The drum channel and its neighbours, so a channel off by one shows.
const CutNoteCase kCutNotes[] = {
    {"MelodyOnTheFirstChannel", 0, 60, kMelodyLine},
    {"MelodyOnTheChannelBeforeTheDrums", 8, 60, kMelodyLine},
    {"DrumHit", 9, 36, kDrumHit},
    {"MelodyOnTheChannelAfterTheDrums", 10, 60, kMelodyLine},
};

// A bar of one note on the first channel, then a bar of the row's note alone.
Bytes twoBars(const CutNoteCase& c) {
    const auto on = static_cast<std::uint8_t>(0x90 | c.channel);
    const auto off = static_cast<std::uint8_t>(0x80 | c.channel);
    return test::smf(0, 96,
                     {test::cat({{0x00, 0x90, 60, 0x40},
                                 test::vlq(kBar),
                                 {0x80, 60, 0x40, 0x00, on, c.note, 0x40},
                                 test::vlq(kBar),
                                 {off, c.note, 0x40},
                                 test::kEndOfTrack})});
}

// Half what the whole song takes: the second bar is cut.
std::int32_t budgetCuttingTheLastBar(const Bytes& song) {
    ConversionRequest whole;
    whole.step = kStep;
    return convertSong(song, whole).summary.bytes / 2;
}

class CutNoteWeightTest : public ::testing::TestWithParam<CutNoteCase> {};

TEST_P(CutNoteWeightTest, EachLinePastTheCutWeighsAsItsKind) {
    const CutNoteCase& c = GetParam();
    PreparedSong song;
    song.bytes = twoBars(c);
    song.survey = surveySong(song.bytes);
    ConversionRequest request;
    request.step = kStep;
    request.budget = budgetCuttingTheLastBar(song.bytes);
    const Evaluation e = evaluateCandidate(song, request);
    ASSERT_FALSE(e.refused);
    ASSERT_FALSE(e.outcome.fits);
    ASSERT_EQ(e.outcome.bars, 1) << "the cut falls before the row's note";
    ASSERT_GT(e.outcome.linesAfterCut, 0);
    // Nothing before the cut is lost: the whole loss is past it.
    EXPECT_EQ(e.outcome.weightedLoss, e.outcome.linesAfterCut * c.weight);
}

INSTANTIATE_TEST_SUITE_P(FirstCutBar, CutNoteWeightTest, ::testing::ValuesIn(kCutNotes),
                         test::CaseName{});

}  // namespace
}  // namespace chirpomat
