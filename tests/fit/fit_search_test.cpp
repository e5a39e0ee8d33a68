#include "fit/fit_search.h"

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>

#include "base/errors.h"
#include "conversion/convert_song.h"
#include "conversion/song_survey.h"
#include "fit/fit_text.h"
#include "support/byte_files.h"
#include "support/case_names.h"
#include "support/fit_outcomes.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

using test::Bytes;
using test::outcome;

Bytes testSong(const char* name) {
    return test::readBytes(std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs" / name);
}

std::size_t outOfRange(const FitOutcome& o) {
    return static_cast<std::size_t>(o.lost[static_cast<std::size_t>(LossReason::outOfRange)]);
}

// What a ranking says, candidate by candidate, for comparing two searches.
struct Shown {
    ConversionRequest request;
    FitOutcome outcome;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> shown(const FitRanking& ranking) {
    std::vector<Shown> all;
    for (const FitCandidate& c : ranking.candidates) all.push_back({c.request, c.outcome});
    return all;
}

// Every step the song offers: the search is checked here over all of them,
// the speed band it keeps to by default in speed_band_test.cpp.
FitOptions options(unsigned jobs, std::size_t top = 5) {
    FitOptions o;
    o.jobs = jobs;
    o.top = top;
    o.speeds.reset();
    return o;
}

FitCandidate candidate(FitOutcome outcome, std::size_t changes = 0, std::size_t order = 0) {
    FitCandidate c;
    c.outcome = outcome;
    c.changes.resize(changes);
    c.order = order;
    return c;
}

struct RankCase {
    const char* name;
    FitCandidate better;
    FitCandidate worse;
};

// Each key decides only where every key before it ties.
const RankCase kRanks[] = {
    {"FittingBeatsMoreBars", candidate(outcome(true, 10, 50, 150, 900)),
     candidate(outcome(false, 90, 0, 100, 100))},
    {"MoreBarsWhenNeitherFits", candidate(outcome(false, 60, 50, 150, 900)),
     candidate(outcome(false, 59, 0, 100, 100))},
    {"BarsDoNotCountOnceBothFit", candidate(outcome(true, 10, 0, 150, 900)),
     candidate(outcome(true, 90, 1, 100, 100))},
    {"LowerLoss", candidate(outcome(true, 10, 3, 150, 900)),
     candidate(outcome(true, 10, 4, 100, 100))},
    {"SpeedNearerTheSongsBelowIt", candidate(outcome(true, 10, 3, 95, 900)),
     candidate(outcome(true, 10, 3, 106, 100))},
    {"SpeedNearerTheSongsAboveIt", candidate(outcome(true, 10, 3, 104, 900)),
     candidate(outcome(true, 10, 3, 95, 100))},
    {"FewerBytes", candidate(outcome(true, 10, 3, 100, 899)),
     candidate(outcome(true, 10, 3, 100, 900))},
    {"FewerChanges", candidate(outcome(true, 10, 3, 100, 900), 1, 9),
     candidate(outcome(true, 10, 3, 100, 900), 2, 0)},
    {"MadeEarlier", candidate(outcome(true, 10, 3, 100, 900), 1, 3),
     candidate(outcome(true, 10, 3, 100, 900), 1, 4)},
};

class RankingOrder : public ::testing::TestWithParam<RankCase> {};

TEST_P(RankingOrder, PutsTheBetterFirst) {
    EXPECT_TRUE(ranksBefore(GetParam().better, GetParam().worse));
    EXPECT_FALSE(ranksBefore(GetParam().worse, GetParam().better));
}

INSTANTIATE_TEST_SUITE_P(Keys, RankingOrder, ::testing::ValuesIn(kRanks), test::CaseName());

// The notes of this song lie below the lowest one the player has.
class LowSong : public ::testing::Test {
protected:
    // One search shared by the suite: it is the slow part.
    static void SetUpTestSuite() {
        song_ = testSong("d_e4m3.mid");
        ranking_ = fitSong(*song_, ConversionRequest{}, options(2));
    }
    static void TearDownTestSuite() {
        ranking_.reset();
        song_.reset();
    }
    static inline std::optional<Bytes> song_;
    static inline std::optional<FitRanking> ranking_;
};

TEST_F(LowSong, TheStartLosesNotesBelowRange) {
    const ConversionResult start = convertSong(*song_, ConversionRequest{});
    EXPECT_GT(start.losses.count(LossReason::outOfRange), 0);
}

TEST_F(LowSong, TheBestWinsThemBackAndLosesNoMore) {
    ASSERT_FALSE(ranking_->candidates.empty());
    const FitCandidate& best = ranking_->candidates.front();
    EXPECT_EQ(outOfRange(best.outcome), 0U);
    const ConversionResult start = convertSong(*song_, ConversionRequest{});
    const ConversionResult again = convertSong(*song_, best.request);
    EXPECT_LE(again.losses.total(), start.losses.total());
    EXPECT_EQ(again.losses.count(LossReason::outOfRange), 0);
    // The outcome is the conversion's own.
    EXPECT_EQ(again.summary.bars, best.outcome.bars);
    EXPECT_EQ(again.summary.bytes, best.outcome.bytes);
    EXPECT_EQ(again.summary.everythingFitted, best.outcome.fits);
}

TEST_F(LowSong, NamesWhatItChangedAgainstTheStart) {
    const FitCandidate& best = ranking_->candidates.front();
    ASSERT_FALSE(best.changes.empty());
    ConversionRequest rebuilt;
    rebuilt.step = openingStep(ranking_->timing.division, ranking_->timing.lastTempoMicros);
    for (const FitChange& change : best.changes) {
        switch (change.kind) {
            case FitChange::Kind::step:
                rebuilt.step = change.value;
                break;
            case FitChange::Kind::transposition:
                rebuilt.transposition = change.value;
                break;
            case FitChange::Kind::takeover:
                rebuilt.takeover = change.value != 0;
                break;
            case FitChange::Kind::lineShift:
                for (VoiceLine& line :
                     rebuilt.instruments[static_cast<std::size_t>(change.instrument)].lines) {
                    line.shift += change.value;
                }
                rebuilt.instruments[static_cast<std::size_t>(change.instrument)]
                    .templateName.clear();
                break;
            case FitChange::Kind::instrumentOff:
                rebuilt.instruments[static_cast<std::size_t>(change.instrument)].use = false;
                break;
            case FitChange::Kind::instrumentOn:
                rebuilt.instruments[static_cast<std::size_t>(change.instrument)].use = true;
                break;
            case FitChange::Kind::voiceLines:
                rebuilt.instruments[static_cast<std::size_t>(change.instrument)] =
                    best.request.instruments[static_cast<std::size_t>(change.instrument)];
                break;
        }
    }
    EXPECT_EQ(rebuilt, best.request);
    EXPECT_THAT(fitChangesText(best, *ranking_), ::testing::Not(::testing::IsEmpty()));
}

TEST_F(LowSong, RanksAlikeOnOneThreadAndOnTwo) {
    const FitRanking once = fitSong(*song_, ConversionRequest{}, options(1));
    EXPECT_EQ(shown(once), shown(*ranking_));
    EXPECT_EQ(once.refused, ranking_->refused);
}

TEST(FitSearch, DroppingBranchesKeepsTheBest) {
    // It converts whole in its own settings, so most branches cannot beat that.
    const Bytes song = testSong("d_e1m8.mid");
    const FitRanking narrow = fitSong(song, ConversionRequest{}, options(2, 1));
    const FitRanking wide = fitSong(song, ConversionRequest{}, options(2, 1000));
    EXPECT_LT(narrow.candidates.size() * 2, wide.candidates.size());
    EXPECT_EQ(shown(wide).front(), shown(narrow).front());
}

TEST_F(LowSong, KeepsTheStartBarAndBudget) {
    ConversionRequest start;
    start.startBar = 3;
    start.budget = 4000;
    const FitRanking ranking = fitSong(*song_, start, options(2, 1));
    for (const FitCandidate& c : ranking.candidates) {
        EXPECT_EQ(c.request.startBar, 3);
        EXPECT_EQ(c.request.budget, 4000);
    }
}

TEST(FitSearch, StopsBeforeItsNextConversionWhenTold) {
    const std::atomic<bool> stop{true};
    FitOptions stopped = options(2);
    stopped.stop = &stop;
    const FitRanking ranking = fitSong(testSong("d_e1m8.mid"), ConversionRequest{}, stopped);
    EXPECT_TRUE(ranking.stopped);
    EXPECT_TRUE(ranking.candidates.empty());
}

TEST(FitSearch, TellsHowFarItGot) {
    std::size_t lastDone = 0;
    std::size_t lastPlanned = 0;
    FitOptions told = options(2);
    told.progress = [&](std::size_t done, std::size_t planned) {
        EXPECT_EQ(done, lastDone + 1);
        EXPECT_LE(done, planned);
        lastDone = done;
        lastPlanned = planned;
    };
    const FitRanking ranking = fitSong(testSong("d_e1m8.mid"), ConversionRequest{}, told);
    EXPECT_EQ(lastDone, ranking.tried());
    EXPECT_EQ(lastPlanned, lastDone);
}

TEST(FitSearch, FitsWheneverAnyCandidateFits) {
    ConversionRequest tight;
    tight.budget = 6000;
    const FitRanking ranking = fitSong(testSong("d_e1m8.mid"), tight, options(2, 1000));
    ASSERT_FALSE(ranking.candidates.empty());
    const bool anyFits = std::any_of(ranking.candidates.begin(), ranking.candidates.end(),
                                     [](const FitCandidate& c) { return c.outcome.fits; });
    EXPECT_EQ(ranking.candidates.front().outcome.fits, anyFits);
    for (const FitCandidate& c : ranking.candidates) {
        if (!c.outcome.fits) {
            EXPECT_LE(c.outcome.bars, ranking.candidates.front().outcome.bars);
        }
    }
}

// A piano line set three octaves down sounds below the lowest note unless
// the song is transposed up more than two octaves; the piano's own lines
// taken up three octaves bring it back, where a transposition down would
// lose the note outright.
TEST(FitSearch, ShiftsTheLinesOfAnInstrumentBelowRange) {
    const Bytes song = test::smf(
        0, 96,
        {test::cat(
            {{0x00, 0x90, 30, 0x40}, test::vlq(4 * 96), {0x80, 30, 0x40}, test::kEndOfTrack})});
    ConversionRequest start;
    start.instruments[0].lines = {VoiceLine{.shift = -36}};
    const FitRanking ranking = fitSong(song, start, options(1));
    ASSERT_FALSE(ranking.candidates.empty());
    const FitCandidate& best = ranking.candidates.front();
    EXPECT_EQ(best.outcome.linesBelowRange, 0);
    EXPECT_THAT(best.changes, ::testing::Contains(FitChange{FitChange::Kind::lineShift, 0, 36}));
    EXPECT_EQ(best.request.instruments[0].lines.at(0).shift, 0);
    EXPECT_EQ(best.outcome.weightedLoss, 0);
    const auto unchanged = std::find_if(ranking.candidates.begin(), ranking.candidates.end(),
                                        [](const FitCandidate& c) { return c.changes.empty(); });
    ASSERT_NE(unchanged, ranking.candidates.end());
    EXPECT_EQ(unchanged->outcome.linesBelowRange, 1);
}

// The search starts from the defaults, so an instrument the person turned
// off comes back on where that loses less, and the change says so.
TEST(FitSearch, TurnsBackOnAnInstrumentTheStartLeftOff) {
    const Bytes song = test::smf(
        0, 96,
        {test::cat(
            {{0x00, 0x90, 60, 0x40}, test::vlq(4 * 96), {0x80, 60, 0x40}, test::kEndOfTrack})});
    ConversionRequest start;
    start.instruments[0].use = false;
    const FitRanking ranking = fitSong(song, start, options(1));
    ASSERT_FALSE(ranking.candidates.empty());
    const FitCandidate& best = ranking.candidates.front();
    EXPECT_EQ(best.outcome.weightedLoss, 0);
    EXPECT_TRUE(best.request.instruments[0].use);
    EXPECT_THAT(best.changes, ::testing::Contains(FitChange{FitChange::Kind::instrumentOn, 0, 0}));
}

// No two candidates give the same music.asm: the one with the fewest changes
// stands for the rest.
TEST_F(LowSong, ShowsEachMusicAsmOnce) {
    EXPECT_GT(ranking_->alike, 0U);
    std::set<std::string> files;
    const std::size_t shownRows = std::min<std::size_t>(ranking_->candidates.size(), 8);
    for (std::size_t k = 0; k < shownRows; ++k) {
        ConversionOutputs outputs;
        outputs.text = true;
        files.insert(convertSong(*song_, ranking_->candidates[k].request, outputs).text.value());
    }
    EXPECT_EQ(files.size(), shownRows);
}

// Wherever the person stands, from the defaults, a transposition far down or
// the best itself once applied, the search gives the same best; applied, it
// is the start, shown without changes.
class StartIndependence : public ::testing::TestWithParam<const char*> {};

TEST_P(StartIndependence, EveryStartGivesTheSameBest) {
    const Bytes song = testSong(GetParam());
    const FitRanking fromDefaults = fitSong(song, ConversionRequest{}, options(2));
    ConversionRequest down;
    down.transposition = -30;
    const FitRanking fromDown = fitSong(song, down, options(2));
    ASSERT_FALSE(fromDefaults.candidates.empty());
    ASSERT_FALSE(fromDown.candidates.empty());
    const FitCandidate& best = fromDefaults.candidates.front();
    EXPECT_EQ(fromDown.candidates.front().music, best.music);
    EXPECT_EQ(fromDown.candidates.front().outcome, best.outcome);
    const FitRanking applied = fitSong(song, best.request, options(2));
    ASSERT_FALSE(applied.candidates.empty());
    EXPECT_TRUE(applied.candidates.front().changes.empty());
    EXPECT_EQ(applied.candidates.front().music, best.music);
    EXPECT_EQ(applied.candidates.front().outcome, best.outcome);
}

INSTANTIATE_TEST_SUITE_P(Songs, StartIndependence,
                         ::testing::Values("d_e4m3.mid", "d_dm10.mid", "d_map19.mid"),
                         [](const ::testing::TestParamInfo<const char*>& song) {
                             std::string name = song.param;
                             return name.substr(0, name.find('.'));
                         });

// Octaves and takeover alone leave d_e1m1 at a weighted loss of 696; by
// hand, instrument 51 off and 86's lines an octave down fit it whole for 302.
// The search reaches that only if it can undo a lever it pulled before the
// song fitted (turning 102 off won bars then, and costs lines after).
TEST(FitSearch, PullsTheLeversOfEachInstrument) {
    FitOptions atItsSpeed = options(2);
    atItsSpeed.speeds = SpeedBand{};
    const FitRanking ranking = fitSong(testSong("d_e1m1.mid"), ConversionRequest{}, atItsSpeed);
    ASSERT_FALSE(ranking.candidates.empty());
    const FitCandidate& best = ranking.candidates.front();
    EXPECT_TRUE(best.outcome.fits);
    EXPECT_LE(best.outcome.weightedLoss, 302);
    EXPECT_THAT(best.changes, ::testing::Contains(::testing::Field(
                                  &FitChange::kind, FitChange::Kind::instrumentOff)));
}

TEST(FitSearch, RefusesASongThatCannotBeRead) {
    EXPECT_THROW(fitSong(Bytes{'M', 'T', 'h', 'd'}, ConversionRequest{}), Error);
}

}  // namespace
}  // namespace chirpomat
