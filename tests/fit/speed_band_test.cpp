// The steps a search keeps to by default: those that play the song near its
// own speed.
#include "fit/speed_band.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "fit/fit_search.h"
#include "support/byte_files.h"
#include "support/case_names.h"

namespace chirpomat {
namespace {

struct BandCase {
    const char* name;
    std::vector<std::int64_t> speeds;  // of steps 1, 2, 3, ...
    std::optional<SpeedBand> band;
    std::vector<std::int32_t> kept;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class StepsWithinBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(StepsWithinBand, KeepsThoseInsideOrElseTheNearest) {
    const BandCase& c = GetParam();
    std::vector<std::int32_t> steps;
    for (std::size_t i = 0; i < c.speeds.size(); ++i) steps.push_back(static_cast<int>(i) + 1);
    EXPECT_EQ(stepsWithinBand(steps, c.speeds, c.band), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepsWithinBand,
    ::testing::Values(
        BandCase{"BothEndsIncluded", {74, 75, 100, 133, 134}, SpeedBand{}, {2, 3, 4}},
        BandCase{"NoneInsideTakesTheNearestBelow", {40, 72, 140, 300}, SpeedBand{}, {2}},
        BandCase{"NoneInsideTakesTheNearestAbove", {40, 60, 140, 300}, SpeedBand{}, {3}},
        // As a tempo is heard: 8% is 9.4 times slower than 75%, 744% only 5.6
        // times faster than 133% (d_map19's two steps).
        BandCase{"NearestByRatioNotByPercent", {8, 744}, SpeedBand{}, {2}},
        // 50% and 264% both lie 1.5 times from the band's ends; 50% is twice
        // from the song's own speed, 264% more.
        BandCase{"ATieGoesNearerTheSongsSpeed",
                 {264, 50},
                 SpeedBand{.slowest = 75, .fastest = 176},
                 {2}},
        BandCase{"NothingIsFurthest", {0, 900}, SpeedBand{}, {2}},
        BandCase{"ANarrowBand", {98, 100, 102}, SpeedBand{.slowest = 100, .fastest = 100}, {2}},
        BandCase{"AnySpeedKeepsEveryStep", {8, 100, 906}, std::nullopt, {1, 2, 3}},
        BandCase{"NoSteps", {}, SpeedBand{}, {}}),
    test::CaseName());

TEST(SpeedBand, RefusesBandsThatCannotBeSearched) {
    EXPECT_TRUE(isValidSpeedBand(SpeedBand{}));
    EXPECT_TRUE(isValidSpeedBand({.slowest = 100, .fastest = 100}));
    EXPECT_FALSE(isValidSpeedBand({.slowest = 134, .fastest = 133}));
    EXPECT_FALSE(isValidSpeedBand({.slowest = 0, .fastest = 100}));
    EXPECT_FALSE(isValidSpeedBand({.slowest = 1, .fastest = kFastestBandSpeed + 1}));
}

// Every test song, searched as `fit` searches it by default: each candidate
// but the start plays within 75%-133% of the song's speed, or at the step nearest that
// band where the song offers none within it.
class SongsSpeedBand : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(SongsSpeedBand, TheDefaultSearchKeepsTheSongsSpeed) {
    const test::Bytes song = test::readBytes(GetParam());
    const SongSurvey survey = surveySong(song);
    const SongTiming timing = songTiming(survey.song);
    std::vector<std::int64_t> speeds;
    for (std::int32_t step : offeredSteps(survey.division)) {
        speeds.push_back(songSpeedPercent(timing, step));
    }
    const bool anyWithin = std::ranges::any_of(
        speeds, [](std::int64_t s) { return s >= kSlowestKeptSpeed && s <= kFastestKeptSpeed; });

    FitOptions options;
    options.jobs = 2;
    const FitRanking ranking = fitSong(song, ConversionRequest{}, options);
    ASSERT_FALSE(ranking.candidates.empty());
    for (const FitCandidate& c : ranking.candidates) {
        // The start ("as now") is a candidate whatever its speed.
        if (c.changes.empty()) continue;
        if (anyWithin) {
            EXPECT_GE(c.outcome.speed, kSlowestKeptSpeed);
            EXPECT_LE(c.outcome.speed, kFastestKeptSpeed);
        } else {
            EXPECT_EQ(c.outcome.speed, ranking.candidates.front().outcome.speed)
                << "one step, the nearest, when none lies within";
        }
    }
}

std::vector<std::filesystem::path> testSongs() {
    std::vector<std::filesystem::path> songs;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(CHIRPOMAT_TEST_DATA) / "songs")) {
        if (entry.path().extension() == ".mid") songs.push_back(entry.path());
    }
    std::ranges::sort(songs);
    return songs;
}

INSTANTIATE_TEST_SUITE_P(TestSongs, SongsSpeedBand, ::testing::ValuesIn(testSongs()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& song) {
                             return test::identifier(song.param.stem().string());
                         });

}  // namespace
}  // namespace chirpomat
