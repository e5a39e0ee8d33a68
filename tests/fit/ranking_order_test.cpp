#include "fit/ranking_order.h"

#include <gtest/gtest.h>

#include <map>

#include "conversion/song_survey.h"
#include "fit/candidate_evaluation.h"
#include "fit/fit_search.h"
#include "support/fit_outcomes.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

using test::Bytes;
using test::outcome;

// The search drops a branch once the candidates shown rank before the best it
// could still reach; were that best ever beaten by a candidate of the branch,
// the search would drop a winner. Every way of ranking an outcome is tried
// against every bound it must respect, so a key reordered without its bound
// shows here.
TEST(PruningBound, NoCandidateOfTheBranchRanksBeforeIt) {
    for (const std::int64_t fixedLoss : {0, 5, 40}) {
        for (const bool fits : {true, false}) {
            for (const std::int32_t bars : {1, 50}) {
                for (const std::int64_t speed : {50, 97, 100, 150}) {
                    for (const std::int64_t bytes : {0, 900}) {
                        for (const std::int64_t more : {0, 3}) {
                            const FitOutcome o =
                                outcome(fits, bars, fixedLoss + more, speed, bytes);
                            EXPECT_FALSE(outcomeKey(o) < bestPossibleKey(fixedLoss, speed))
                                << "fixed " << fixedLoss << ", fits " << fits << ", bars " << bars
                                << ", speed " << speed << ", bytes " << bytes << ", more " << more;
                        }
                    }
                }
            }
        }
    }
}

struct CutoffCase {
    const char* name;
    FitOutcome cutoff;  // the last candidate shown
    std::int64_t fixedLoss;
    std::int64_t speed;  // of the branch
    bool dropped;
};

// A bound that never drops anything would pass the test above.
TEST(PruningBound, DropsWhatCannotReachTheCandidatesShown) {
    const CutoffCase cases[] = {
        {"ShownLoseLessThanTheBranchMust", outcome(true, 10, 4, 150, 900), 5, 100, true},
        {"ShownLoseAsMuchNearerTheSongsSpeed", outcome(true, 10, 5, 100, 900), 5, 150, true},
        {"ShownLoseMore", outcome(true, 10, 6, 100, 0), 5, 150, false},
        {"ShownDoNotFit", outcome(false, 90, 0, 100, 0), 40, 200, false},
        {"ShownTieButForBytes", outcome(true, 10, 5, 100, 1), 5, 100, false},
    };
    for (const CutoffCase& c : cases) {
        EXPECT_EQ(outcomeKey(c.cutoff) < bestPossibleKey(c.fixedLoss, c.speed), c.dropped)
            << c.name;
    }
}

// Every line of a drum key weighs as a drum, every other line as a melody's.
TEST(LineWeight, DrumsWeighLessThanMelodies) {
    EXPECT_EQ(lineWeight(0), kMelodyLineWeight);
    EXPECT_EQ(lineWeight(kFirstDrumInstrument - 1), kMelodyLineWeight);
    EXPECT_EQ(lineWeight(kFirstDrumInstrument), kDrumLineWeight);
    EXPECT_EQ(lineWeight(kInstrumentCount - 1), kDrumLineWeight);
    EXPECT_LT(kDrumLineWeight, kMelodyLineWeight);
}

// One bar at division 96 holding a piano note too quiet for its line, one
// the start's transposition takes below the lowest note, and a bass drum
// whose entry is off.
Bytes oneOfEachLoss() {
    return test::smf(0, 96,
                     {test::cat({{0x00, 0x90, 60, 0x05},
                                 {0x00, 0x90, 30, 0x40},
                                 {0x00, 0x99, 36, 0x40},
                                 test::vlq(4 * 96),
                                 {0x80, 60, 0x00},
                                 {0x00, 0x80, 30, 0x00},
                                 {0x00, 0x89, 36, 0x00},
                                 test::kEndOfTrack})});
}

// The search bounds a step's branch by what its first candidate loses for
// reasons no change wins back; a reason counted there that some candidate
// does win back would let the search drop that candidate unseen.
TEST(FixedLoss, NoCandidateLosesLessThanItsStepsStartCannotWinBack) {
    PreparedSong song;
    song.bytes = oneOfEachLoss();
    song.survey = surveySong(song.bytes);
    // The search starts from the defaults wherever the person stands, but
    // leaves the drums out as the person does.
    ConversionRequest start;
    start.transposition = -12;
    start.instruments[0].lines.at(0).minvel = 10;
    start.drums = false;
    FitOptions everything;
    everything.top = 1000;
    const FitRanking ranking = fitSong(song.bytes, start, everything);
    ASSERT_FALSE(ranking.candidates.empty());
    std::map<std::int32_t, std::int64_t> fixedOfStep;
    for (const FitCandidate& c : ranking.candidates) {
        const std::int32_t step = *c.request.step;
        if (!fixedOfStep.contains(step)) {
            ConversionRequest first;
            first.drums = false;
            first.step = step;
            const Evaluation e = evaluateCandidate(song, first);
            // The drum is lost whatever the search does; the quiet note is
            // not, as a thinner chord may drop the line whose threshold lost it.
            EXPECT_EQ(e.fixedLoss, kDrumLineWeight * 4) << "step " << step;
            fixedOfStep[step] = e.fixedLoss;
        }
        EXPECT_GE(c.outcome.weightedLoss, fixedOfStep[step]) << "step " << step;
    }
    // The low note is won back, so a reason the search wins back was lost too.
    EXPECT_LT(ranking.candidates.front().outcome.weightedLoss,
              ranking.candidates.back().outcome.weightedLoss);
}

}  // namespace
}  // namespace chirpomat
