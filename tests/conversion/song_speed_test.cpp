// A song's speed against the time its file plays, every tempo it sets counted.
#include <gtest/gtest.h>

#include "conversion/song_survey.h"
#include "conversion/speed.h"
#include "support/case_names.h"
#include "support/midi_bytes.h"

namespace chirpomat {
namespace {

using test::Bytes;

// One note held over two bars of four quarters at division 96: the first
// bar at `firstMicros` a quarter, the second at `secondMicros`; no tempo at
// all where both are 0, so MIDI's default applies.
Bytes twoBarSong(std::uint32_t firstMicros, std::uint32_t secondMicros) {
    Bytes track = firstMicros != 0 ? test::tempoEvent(firstMicros) : Bytes{};
    track = test::cat({track, {0x00, 0x90, 45, 0x40}});
    if (secondMicros != 0) {
        const Bytes tempo = test::tempoEvent(secondMicros);
        track = test::cat(
            {track, test::vlq(384), Bytes(tempo.begin() + 1, tempo.end()), test::vlq(384)});
    } else {
        track = test::cat({track, test::vlq(768)});
    }
    return test::smf(0, 96, {test::cat({track, {0x80, 45, 0x00}, test::kEndOfTrack})});
}

struct SpeedCase {
    const char* name;
    std::uint32_t firstMicros;
    std::uint32_t secondMicros;
    std::int32_t step;
    std::int64_t percent;      // file's seconds over the seconds at `step`, rounded
    std::int64_t fileSeconds;  // the file's own playing time
    std::int64_t stepSeconds;  // the whole song at `step`
    const char* text;
};

void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.name; }

class SongSpeed : public ::testing::TestWithParam<SpeedCase> {};

// 768 ticks at step 24 are 32 rows, 2.72 s at 11.78 rows a second.
TEST_P(SongSpeed, IsMeasuredAgainstTheWholeSongsPlayingTime) {
    const SpeedCase& c = GetParam();
    const SongSurvey survey = surveySong(twoBarSong(c.firstMicros, c.secondMicros));
    const SongTiming timing = songTiming(survey.song);
    EXPECT_EQ(timing.ticks, 768);
    EXPECT_EQ(songSpeedPercent(timing, c.step), c.percent);
    EXPECT_EQ(fileSeconds(timing), c.fileSeconds);
    EXPECT_EQ(secondsAtStep(timing, c.step), c.stepSeconds);
    EXPECT_EQ(songSpeedText(timing, c.step), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, SongSpeed,
    ::testing::Values(
        // 4 s at 120 a minute: 147%, where it once showed 0%.
        SpeedCase{"NoTempoPlaysAt120", 0, 0, 24, 147, 4, 3, "147%, 0:03 из 0:04"},
        SpeedCase{"NoTempoAtItsOwnSpeed", 0, 0, 16, 98, 4, 4, "98%, 0:04 из 0:04"},
        // 2.4 s then 4.85 s: 7.25 s, 267%; its last tempo alone would give 357%,
        // as clair-de-lune's once showed.
        SpeedCase{"SlowingDownToTheEnd", 600000, 1212121, 24, 267, 7, 3, "267%, 0:03 из 0:07"},
        // 60 s then 2 s: the long first bar counts for as long as it plays.
        SpeedCase{"SpeedingUpToTheEnd", 15000000, 500000, 96, 9130, 62, 1, "9130%, 0:01 из 1:02"}),
    test::CaseName());

TEST(SongTiming, AnEmptySongIsMeasuredAgainstItsLastTempo) {
    const SongTiming timing{.division = 96, .ticks = 0, .tempoTicks = 0, .lastTempoMicros = 500000};
    EXPECT_EQ(songSpeedPercent(timing, 16), speedPercent(500000, 96, 16));
    EXPECT_EQ(fileSeconds(timing), 0);
}

TEST(SongTiming, MinutesShowTwoDigitsOfSeconds) {
    EXPECT_EQ(minutesText(0), "0:00");
    EXPECT_EQ(minutesText(178), "2:58");
    EXPECT_EQ(minutesText(605), "10:05");
}

}  // namespace
}  // namespace chirpomat
