// The renderer measured on its samples: pitch, length, level and the
// stretch of the song it plays.

#include "audio/song_renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <numeric>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "audio/band_limited_step.h"
#include "base/errors.h"
#include "support/case_names.h"
#include "support/converted_songs.h"

namespace chirpomat {
namespace {

using test::heldNote;
using test::renderAll;
using test::run;
using test::songOfBars;

// Divided by a tone period this gives the frequency in Hz: period 10000 sounds at 1280 Hz.
constexpr double kPeriodClock = 12800000.0;
// The rows a second the player plays, and a render unless told otherwise.
constexpr double kPlayerRowsASecond = 11.78;

double toneOf(std::int32_t period) { return kPeriodClock / period; }

// Where the wave rises through zero, in samples, between samples by
// straight lines.
std::vector<double> risingCrossings(std::span<const std::int16_t> samples) {
    // A crossing needs a sample below zero followed by one at or above it, so a - b is negative
    // and never zero. With -300 at sample 4 and 100 at sample 5 the crossing is 4 + 300 / 400 =
    // 4.75. A wave that starts from silence adds none, as zero is not below zero.
    std::vector<double> crossings;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double a = samples[i - 1];
        const double b = samples[i];
        if (a < 0 && b >= 0) crossings.push_back(static_cast<double>(i - 1) + a / (a - b));
    }
    return crossings;
}

// The wave's frequency from its first and last rising zero crossings.
double measuredFrequency(std::span<const std::int16_t> samples, int sampleRate) {
    std::vector<double> crossings = risingCrossings(samples);
    // A note's start rings around zero for a few samples before it.
    std::erase_if(crossings, [](double at) { return at < 2 * kStepHalfWidth; });
    // Without two crossings there is no cycle to measure; 0 then fails the comparison with the
    // tone.
    if (crossings.size() < 2) return 0.0;
    // The crossings enclose one cycle less than their number: 11 of them over 1000 samples at
    // 44100 Hz are 10 cycles, or 441 Hz.
    return static_cast<double>(crossings.size() - 1) * sampleRate /
           (crossings.back() - crossings.front());
}

// The amplitude of the partial at `frequency`, through a Hann window.
double partialAt(std::span<const std::int16_t> samples, double frequency, int sampleRate) {
    // Turns the wave back by the frequency looked for and sums it up: that partial stands still
    // and adds up, while others go round and cancel. The frequency need not fit a whole number of
    // cycles into the samples.
    std::complex<double> sum;
    double weights = 0.0;
    const auto n = static_cast<double>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The weight rises from 0 at the first sample to 1 in the middle and falls again. Without
        // it the cut ends would spread the strong fundamental over the weak partials being looked
        // for.
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
        const double angle =
            2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate;
        sum += w * samples[i] * std::polar(1.0, -angle);
        weights += w;
    }
    // A real wave of amplitude A puts only A / 2 at the positive frequency, hence the 2; dividing
    // by the weights undoes the window.
    return 2.0 * std::abs(sum) / weights;
}

int peakOf(std::span<const std::int16_t> samples) {
    int peak = 0;
    // Widened to int, -32768 has an absolute value too.
    for (const std::int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
    return peak;
}

// --- Pitch -----------------------------------------------------------------

struct PitchCase {
    std::string name;
    std::int32_t period;
    int sampleRate;
};

// Makes a failure show the case's name instead of its bytes.
void PrintTo(const PitchCase& c, std::ostream* os) { *os << c.name; }

class HeldNote : public ::testing::TestWithParam<PitchCase> {};

TEST_P(HeldNote, SoundsTheTonesFrequency) {
    const PitchCase& c = GetParam();
    // 24 rows at 11.78 rows a second last about 2 seconds, enough cycles for the first and last
    // crossing to give the pitch closely.
    const auto samples =
        renderAll(heldNote(c.period, 24), RenderSettings{.sampleRate = c.sampleRate});
    // The tolerance is a thousandth of the tone, about 0.44 Hz at 441 Hz.
    EXPECT_NEAR(measuredFrequency(samples, c.sampleRate), toneOf(c.period),
                toneOf(c.period) * 1e-3);
}

TEST_P(HeldNote, HasNoOffsetOverWholeCycles) {
    const PitchCase& c = GetParam();
    const auto samples =
        renderAll(heldNote(c.period, 24), RenderSettings{.sampleRate = c.sampleRate});
    const std::vector<double> crossings = risingCrossings(samples);
    ASSERT_GE(crossings.size(), 3u);
    // Both ends are taken at the first sample on or after a rising crossing, so the sum covers
    // whole cycles. A part of a cycle would bring a mean of its own.
    const auto first = static_cast<std::size_t>(std::ceil(crossings.front()));
    const auto last = static_cast<std::size_t>(std::ceil(crossings.back()));
    const double sum = std::accumulate(samples.begin() + first, samples.begin() + last, 0.0);
    // The ends fall on whole samples, not on the crossings themselves, so a small remainder is
    // allowed.
    EXPECT_NEAR(sum / static_cast<double>(last - first), 0.0, 2.0);
}

// The partials of a square wave above the Nyquist frequency fold back to
// frequencies that are no harmonic of the tone; band-limiting keeps them
// inaudible.
TEST_P(HeldNote, FoldsNoPartialBackIntoTheAudibleBand) {
    const PitchCase& c = GetParam();
    const auto samples =
        renderAll(heldNote(c.period, 24), RenderSettings{.sampleRate = c.sampleRate});
    const double tone = toneOf(c.period);
    const double fundamental = partialAt(samples, tone, c.sampleRate);
    // Only odd harmonics are tried, as a square wave has no even ones.
    for (int harmonic = 3; harmonic < 200; harmonic += 2) {
        // At 44100 Hz the third harmonic of 12800 Hz is 38400 Hz; that lies above 22050 Hz and
        // folds to 44100 - 38400 = 5700 Hz.
        double folded = std::fmod(harmonic * tone, c.sampleRate);
        if (folded > c.sampleRate / 2.0) folded = c.sampleRate - folded;
        // Leaves out harmonics below the Nyquist frequency, which belong in the sound, and folds
        // outside 20 to 15000 Hz.
        if (harmonic * tone < c.sampleRate / 2.0 || folded < 20.0 || folded > 15000.0) continue;
        // A fold that lands on a harmonic of the tone cannot be told apart.
        const double nearestHarmonic = std::round(folded / tone) * tone;
        if (std::abs(folded - nearestHarmonic) < 20.0) continue;
        // A thousandth of the fundamental's amplitude is 60 dB below it.
        EXPECT_LT(partialAt(samples, folded, c.sampleRate), fundamental * 1e-3)
            << "harmonic " << harmonic << " folds to " << folded << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Periods, HeldNote,
    ::testing::Values(PitchCase{"12800 Hz", 1000, 44100}, PitchCase{"8533 Hz", 1500, 44100},
                      PitchCase{"1280 Hz", 10000, 44100}, PitchCase{"441 Hz", 29000, 44100},
                      PitchCase{"128 Hz", 100000, 44100}, PitchCase{"441 Hz at 8 kHz", 29000, 8000},
                      PitchCase{"12800 Hz at 192 kHz", 1000, 192000}),
    test::CaseName{});

TEST(HighTone, AtOrAboveTheNyquistFrequencyIsSilent) {
    // 12800000 / 580 is just above 22050 Hz, 12800000 / 581 just below.
    EXPECT_THAT(renderAll(heldNote(580, 4)), ::testing::Each(0));
    EXPECT_GT(peakOf(renderAll(heldNote(581, 4))), 0);
}

TEST(Silence, PeriodsOfZeroOrLessAreSilent) {
    // Period 0 is how these songs write a rest; a negative period must not turn into a tone of
    // negative frequency.
    EXPECT_THAT(renderAll(heldNote(0, 12)), ::testing::Each(0));
    EXPECT_THAT(renderAll(heldNote(-5000, 12)), ::testing::Each(0));
}

TEST(Silence, ARestBetweenNotesEndsAtZero) {
    const auto samples = renderAll(songOfBars({{{run(10000, 2), run(0, 2), run(10000, 2)}}}));
    // Row 2 starts at sample 7487 and row 4 at 14975, which bound the rest.
    const auto rowStart = [](int row) {
        return static_cast<std::size_t>(std::llround(row * 44100 / kPlayerRowsASecond));
    };
    // The band-limited stop rings for a few samples only, and the next note's
    // start reaches as far before it.
    const std::span<const std::int16_t> rest(samples.data() + rowStart(2) + 40,
                                             samples.data() + rowStart(4) - kStepHalfWidth);
    EXPECT_THAT(rest, ::testing::Each(0));
    // The second note must sound again, so a render that merely went quiet after the first one
    // fails.
    EXPECT_GT(peakOf(std::span(samples).subspan(rowStart(4) + 40)), 1000);
}

// --- Length ----------------------------------------------------------------

struct LengthCase {
    std::string name;
    int sampleRate;
    double rowsPerSecond;
    std::vector<std::int32_t> barRows;  // rows of each bar, one run of voice 1 each
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class SongLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SongLength, IsItsRowsAtTheRowRate) {
    const LengthCase& c = GetParam();
    std::vector<test::BarRuns> bars;
    for (const std::int32_t rows : c.barRows) bars.push_back({run(29000, rows)});
    const ConvertedSong song = songOfBars({bars});
    const double rows = std::accumulate(c.barRows.begin(), c.barRows.end(), 0.0);
    // One row at the default rates is 44100 / 11.78 = 3743.63 samples; a total is whole, hence the
    // tolerance of one sample below.
    const double expected = rows * c.sampleRate / c.rowsPerSecond;

    SongRenderer renderer(song, {.sampleRate = c.sampleRate, .rowsPerSecond = c.rowsPerSecond});
    EXPECT_NEAR(static_cast<double>(renderer.totalSamples()), expected, 1.0);
    // Odd chunk sizes cross the row and block boundaries anywhere.
    const auto samples = renderAll(renderer, 3001);
    EXPECT_NEAR(static_cast<double>(samples.size()), expected, 1.0);
    // The count of samples done must meet the total announced before rendering, or progress would
    // end short of or past the end.
    EXPECT_EQ(renderer.samplesDone(), renderer.totalSamples());
}

// The 700 bars show up rounding that piles up: a bar of 7 rows is 26205.43 samples, and dropping
// the fraction in each would lose about 303 samples. With rows shorter than a sample, 765 rows
// make only 612 samples, so several rows may start on the same one.
INSTANTIATE_TEST_SUITE_P(Rates, SongLength,
                         ::testing::Values(LengthCase{.name = "one row",
                                                      .sampleRate = 44100,
                                                      .rowsPerSecond = 11.78,
                                                      .barRows = {1}},
                                           LengthCase{.name = "default rate",
                                                      .sampleRate = 44100,
                                                      .rowsPerSecond = 11.78,
                                                      .barRows = {64, 64, 64, 64, 64, 64, 64, 64}},
                                           LengthCase{.name = "many bars",
                                                      .sampleRate = 44100,
                                                      .rowsPerSecond = 11.78,
                                                      .barRows = std::vector<std::int32_t>(700, 7)},
                                           LengthCase{.name = "8 kHz",
                                                      .sampleRate = 8000,
                                                      .rowsPerSecond = 11.78,
                                                      .barRows = {255, 255, 100}},
                                           LengthCase{.name = "48 kHz fast rows",
                                                      .sampleRate = 48000,
                                                      .rowsPerSecond = 50.3,
                                                      .barRows = {96, 96, 96}},
                                           LengthCase{.name = "192 kHz slow rows",
                                                      .sampleRate = 192000,
                                                      .rowsPerSecond = 0.7,
                                                      .barRows = {3, 5}},
                                           LengthCase{.name = "rows shorter than a sample",
                                                      .sampleRate = 8000,
                                                      .rowsPerSecond = 9999.5,
                                                      .barRows = {255, 255, 255}}),
                         test::CaseName{});

TEST(SongLength, BarLastsAsLongAsItsLongestPattern) {
    // Voice 2's pattern is longer; voice 1 falls silent after its own.
    const ConvertedSong song = songOfBars({{{run(10000, 4)}}, {{run(0, 10)}}});
    SongRenderer renderer(song, {});
    // The bar lasts voice 2's 10 rows, 37436 samples, although voice 1's pattern has only 4.
    EXPECT_EQ(renderer.totalSamples(), std::llround(10 * 44100 / kPlayerRowsASecond));
    const auto samples = renderAll(renderer);
    const auto fourRows = static_cast<std::size_t>(std::llround(4 * 44100 / kPlayerRowsASecond));
    EXPECT_GT(peakOf(std::span(samples).first(fourRows)), 1000);
    // The first 40 samples after the stop are left to its ringing.
    EXPECT_THAT(std::span(samples).subspan(fourRows + 40), ::testing::Each(0));
}

TEST(SongLength, AVoiceWhoseOrderListHasEndedIsSilent) {
    // Voice 1 has one bar and voice 2 has two, so the song goes on for a bar in which voice 1 has
    // nothing to play.
    const ConvertedSong song = songOfBars({{{run(10000, 4)}}, {{run(0, 4)}, {run(0, 4)}}});
    const auto samples = renderAll(song);
    const auto fourRows = static_cast<std::size_t>(std::llround(4 * 44100 / kPlayerRowsASecond));
    // Four rows round to 14975 samples but eight to 29949, one less than twice that.
    EXPECT_NEAR(static_cast<double>(samples.size()), 2.0 * fourRows, 1.0);
    EXPECT_THAT(std::span(samples).subspan(fourRows + 40), ::testing::Each(0));
}

// --- Level -----------------------------------------------------------------

// The loudest a voice gets is a high tone, rounded by band-limiting towards
// its sine; sixteen of them in step must still add up without clipping.
TEST(Level, SixteenVoicesAtTheirLoudestStayWithinFullScale) {
    // The periods run from 581, just below the Nyquist frequency at 44100 Hz, down to a tone of 32
    // Hz.
    for (const std::int32_t period :
         {581, 640, 750, 900, 1000, 1200, 1500, 2000, 3000, 29000, 100000, 400000}) {
        const auto one = renderAll(heldNote(period, 3));
        std::vector<std::vector<test::BarRuns>> voices(kVoiceCount, {{run(period, 3)}});
        const auto sixteen = renderAll(songOfBars(voices));
        // Sixteen times 2047 is 32752, which still fits a 16-bit sample; sixteen times 2048 is
        // 32768 and does not.
        EXPECT_LE(peakOf(one), 2047) << "period " << period;
        ASSERT_EQ(sixteen.size(), one.size());
        // The end's fade rounds each voice once more in `one`.
        const std::size_t fade = std::llround(kEndFadeSeconds * 44100);
        // A voice alone is rounded by at most half a step, and sixteen times that is the 8 allowed
        // below.
        int worst = 0;
        for (std::size_t i = 0; i + fade < one.size(); ++i) {
            worst = std::max(worst, std::abs(sixteen[i] - 16 * one[i]));
        }
        // Each voice rounds on its own in `one`; a clipped peak would be off by far more.
        EXPECT_LE(worst, 8) << "period " << period;
    }
}

// A note's start, stop or change rings for a moment past the steady wave;
// fast rows of high tones make the most of that.
TEST(Level, NoChangeOfTonesTakesAVoicePastASixteenthOfFullScale) {
    // A fixed seed repeats the same songs from run to run, so a failure can be looked into.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::int32_t> highPeriod(581, 3000);
    int loudest = 0;
    for (int song = 0; song < 300; ++song) {
        test::BarRuns runs;
        // Two tones and then a rest, three times over, so the rows hold starts, changes and stops.
        // At 500 rows a second a row is about 88 samples, and each one brings the next change soon
        // after the last.
        for (int i = 0; i < 9; ++i) runs.push_back(run(i % 3 == 2 ? 0 : highPeriod(random), 1));
        loudest =
            std::max(loudest, peakOf(renderAll(songOfBars({{runs}}), {.rowsPerSecond = 500.0})));
    }
    EXPECT_LE(loudest, 2047);
}

TEST(Level, ALowNoteIsNotNeedlesslyQuiet) {
    // The lower bound to go with 2047: room kept for ringing and high tones may cost a low note no
    // more than about half the level.
    EXPECT_GE(peakOf(renderAll(heldNote(100000, 4))), 1000);
}

// --- Timing ----------------------------------------------------------------

// The first sample of row `row` at `sampleRate` and `rowsPerSecond`.
std::int64_t rowStartAt(std::int64_t row, int sampleRate, double rowsPerSecond) {
    // Rounds the position counted from row 0 instead of adding up rounded rows: row 2 starts at
    // sample 7487, while twice the rounded row of 3744 would be 7488.
    return std::llround(static_cast<double>(row) * sampleRate / rowsPerSecond);
}

// Takes the samples from `from` up to but not including `to`; the stretch must not be empty and
// must lie inside the samples.
double meanOf(std::span<const std::int16_t> samples, std::int64_t from, std::int64_t to) {
    const auto first = samples.begin() + from;
    return std::accumulate(first, first + (to - from), 0.0) / static_cast<double>(to - from);
}

// A 32 Hz tone: its edges lie hundreds of samples apart, so a note's start or
// stop at a row boundary stands on flat ground.
constexpr std::int32_t kLowPeriod = 400000;

struct RowStartCase {
    std::string name;
    std::vector<test::BarRuns> bars;  // voice 1's bars
    RenderSettings settings;
    // Counted from where the render begins, not from the song's first row: the case that begins at
    // the second bar expects row 1, which is row 5 of the song.
    std::int64_t row;  // the row of the render whose start a note starts or stops at
};

void PrintTo(const RowStartCase& c, std::ostream* os) { *os << c.name; }

class RowStart : public ::testing::TestWithParam<RowStartCase> {};

// A band-limited step on a sample is half made there: the sample at the row's
// start lies half way between the levels before and after it.
TEST_P(RowStart, IsTheSampleANoteStartsOrStopsAt) {
    const RowStartCase& c = GetParam();
    const auto samples = renderAll(songOfBars({c.bars}), c.settings);
    const std::int64_t at = rowStartAt(c.row, c.settings.sampleRate, c.settings.rowsPerSecond);
    // The level after the step is read up to 40 samples past it, so the render must reach that
    // far.
    ASSERT_LT(at + 40, static_cast<std::int64_t>(samples.size()));
    // A note at the very first sample has nothing before it, so the level there counts as 0. The
    // means keep 20 samples clear of the step, where it still rings.
    const double before = at >= 40 ? meanOf(samples, at - 40, at - 20) : 0.0;
    const double after = meanOf(samples, at + 20, at + 40);
    const double height = after - before;
    // On flat ground the middle between the levels is the level itself, and the check below would
    // pass without any step.
    ASSERT_GT(std::abs(height), 1000.0) << "no note starts or stops near sample " << at;
    EXPECT_NEAR(samples[static_cast<std::size_t>(at)], before + height / 2, std::abs(height) / 10)
        << "at sample " << at;
}

// Rows of 954.27 samples tell exact row starts from added-up ones: row 7 starts at 6679.92,
// rounded to 6680, while seven rows of 954 samples would end at 6678.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowStart,
    ::testing::Values(
        RowStartCase{"a note from the first sample", {{run(kLowPeriod, 3)}}, {}, 0},
        RowStartCase{"a note after a first row of rest", {{run(0, 1), run(kLowPeriod, 3)}}, {}, 1},
        RowStartCase{"a note of one row", {{run(kLowPeriod, 1), run(0, 3)}}, {}, 1},
        RowStartCase{"a note in the second bar", {{run(0, 5)}, {run(kLowPeriod, 3)}}, {}, 5},
        RowStartCase{"the second row of a render from the second bar",
                     {{run(kLowPeriod, 4)}, {run(0, 1), run(kLowPeriod, 3)}},
                     {.firstBar = 1},
                     1},
        RowStartCase{"rows of 954.27 samples",
                     {{run(0, 7), run(kLowPeriod, 3)}},
                     {.sampleRate = 48000, .rowsPerSecond = 50.3},
                     7},
        RowStartCase{
            "a stop at 8 kHz", {{run(kLowPeriod, 2), run(0, 2)}}, {.sampleRate = 8000}, 2}),
    test::CaseName{});

// --- End -------------------------------------------------------------------

class LastRow : public ::testing::TestWithParam<int> {};

// The render ends with the song's last row, heard to its end but for a short
// fade that brings the wave down to zero instead of cutting it.
TEST_P(LastRow, IsHeardToTheEndAndFadesOut) {
    const int rate = GetParam();
    const auto samples =
        renderAll(songOfBars({{{run(0, 3), run(10000, 1)}}}), {.sampleRate = rate});
    const std::int64_t end = rowStartAt(4, rate, kPlayerRowsASecond);
    ASSERT_EQ(static_cast<std::int64_t>(samples.size()), end);
    const std::int64_t fade = std::llround(kEndFadeSeconds * rate);
    const std::int64_t ms = rate / 1000;
    const std::span<const std::int16_t> all(samples);
    // The note's full level, from 5 ms that begin once its start has stopped ringing. A cycle of
    // 1280 Hz lasts 0.78 ms, so even the window of 1 ms at the end holds a whole one and its peak
    // can be compared.
    const int full =
        peakOf(all.subspan(static_cast<std::size_t>(rowStartAt(3, rate, kPlayerRowsASecond) + 40),
                           static_cast<std::size_t>(ms * 5)));
    ASSERT_GT(full, 1000);
    // The 2 ms just before the fade must still have nine tenths of the full level.
    EXPECT_GE(peakOf(all.subspan(static_cast<std::size_t>(end - fade - 2 * ms),
                                 static_cast<std::size_t>(2 * ms))),
              full * 9 / 10)
        << "the fade starts more than " << kEndFadeSeconds << " s before the end";
    // By the last millisecond the fade must have brought the level to a tenth or less.
    EXPECT_LE(peakOf(all.last(static_cast<std::size_t>(ms))), full / 10);
    EXPECT_EQ(samples.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, LastRow, ::testing::Values(8000, 44100, 192000),
                         [](const auto& rate) { return std::to_string(rate.param) + "Hz"; });

TEST(LastRow, ARenderShorterThanTheFadeStillEndsAtZero) {
    const auto samples =
        renderAll(heldNote(10000, 2), {.sampleRate = 8000, .rowsPerSecond = 400.0});
    // Two rows of 8000 / 400 = 20 samples each, 5 ms in all.
    ASSERT_EQ(samples.size(), 40u);
    EXPECT_EQ(samples.back(), 0);
}

// --- Phase -----------------------------------------------------------------

// Where voice 1's wave rises, in samples, as the player's phase runs: a voice
// starts high, and its phase runs at each row's tone, one too high to be
// heard included, and holds through rows of period 0 or less. Only the
// edges that sound are kept, away from where a note starts, stops or
// changes, and before the end's fade.
std::vector<double> expectedRisingEdges(const test::BarRuns& runs, const RenderSettings& settings) {
    const int rate = settings.sampleRate;
    std::int64_t rows = 0;
    for (const RowRun& r : runs) rows += r.rows;
    // Edges are left out from here on, since the fade changes the wave's height.
    const double fadeStart = static_cast<double>(rowStartAt(rows, rate, settings.rowsPerSecond)) -
                             kEndFadeSeconds * rate;
    std::vector<double> edges;
    // The wave rises whenever this passes a whole number.
    double phase = 0.0;  // in cycles
    std::int64_t row = 0;
    for (const RowRun& r : runs) {
        const auto start = static_cast<double>(rowStartAt(row, rate, settings.rowsPerSecond));
        row += r.rows;
        const auto end = static_cast<double>(rowStartAt(row, rate, settings.rowsPerSecond));
        // A rest adds nothing to the phase, but `row` has already moved on, so the next note
        // starts at the right sample.
        if (r.period <= 0) continue;
        const double cyclesPerSample = toneOf(r.period) / rate;
        // From half a cycle per sample on, the tone cannot be heard and gives no edges, yet the
        // phase still advances below.
        if (cyclesPerSample < 0.5) {
            // Begins at the next whole number above the phase; a phase that is already whole has
            // its edge at the row's start, where the note's own start hides it.
            for (double n = std::floor(phase) + 1.0;; n += 1.0) {
                // With the phase at 2.25 and 0.01 cycles per sample, the wave next rises at phase
                // 3, 75 samples after the start.
                const double at = start + (n - phase) / cyclesPerSample;
                // Edges come in rising order, so the first one too close to the end or the fade
                // ends the run.
                if (at >= std::min(end - 40, fadeStart)) break;
                if (at >= start + 40) edges.push_back(at);
            }
        }
        // Uses the rounded row starts, because the phase runs over the samples that are really
        // played.
        phase += cyclesPerSample * (end - start);
    }
    return edges;
}

struct PhaseCase {
    std::string name;
    test::BarRuns runs;  // voice 1's one bar
    RenderSettings settings;
};

void PrintTo(const PhaseCase& c, std::ostream* os) { *os << c.name; }

class Phase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(Phase, PutsEveryRisingEdgeWhereThePhaseHasRunTo) {
    const PhaseCase& c = GetParam();
    const auto samples = renderAll(songOfBars({{c.runs}}), c.settings);
    const std::vector<double> expected = expectedRisingEdges(c.runs, c.settings);
    // With no edges expected the loop would check nothing and pass.
    ASSERT_GE(expected.size(), 4u);
    const std::vector<double> measured = risingCrossings(samples);
    for (const double edge : expected) {
        // Goes from expected to measured edges only, so crossings made by a note's start or stop
        // do no harm.
        const auto nearest = std::min_element(
            measured.begin(), measured.end(),
            [&](double a, double b) { return std::abs(a - edge) < std::abs(b - edge); });
        // An empty list of crossings gives end(), which must not be read.
        ASSERT_NE(nearest, measured.end());
        // A quarter of a sample is close enough to show a phase that was reset or held by mistake.
        EXPECT_NEAR(*nearest, edge, 0.25);
    }
}

// Period 500 is 25600 Hz, above the 22050 Hz limit, and period 3200 is 4000 Hz, exactly half of
// 8000 Hz. Neither is heard, but the note after it must begin as if the tone had run on; after a
// rest of period 0 it must begin where the earlier note stopped.
INSTANTIATE_TEST_SUITE_P(
    Voices, Phase,
    ::testing::Values(
        PhaseCase{"a tone above the Nyquist frequency runs the phase on",
                  {run(100000, 2), run(500, 3), run(100000, 3)},
                  {}},
        PhaseCase{"a tone at the Nyquist frequency runs the phase on",
                  {run(100000, 1), run(3200, 1), run(100000, 2)},
                  {.sampleRate = 8000}},
        PhaseCase{"a rest holds the phase", {run(100000, 2), run(0, 3), run(100000, 3)}, {}},
        PhaseCase{"a change of tone after the first row goes on from the phase reached",
                  {run(20000, 1), run(14000, 3), run(100000, 2)},
                  {}},
        PhaseCase{"fast rows at 48 kHz",
                  {run(29000, 5), run(800, 3), run(0, 2), run(41000, 7)},
                  {.sampleRate = 48000, .rowsPerSecond = 50.3}}),
    test::CaseName{});

// --- Continuity ------------------------------------------------------------

struct SplitCase {
    std::string name;
    std::vector<test::BarRuns> bars;  // voice 1's bars: 40 rows of one period in all
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitNote : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitNote, SoundsAsOneLine) {
    const auto whole = renderAll(heldNote(12345, 40));
    const auto split = renderAll(songOfBars({GetParam().bars}));
    // Sample for sample the same: a line or bar that repeats the period must not start the note
    // anew, nor ring, nor round differently.
    EXPECT_EQ(split, whole);
}

// The rows add up to 40 in every split. The line of no rows has another period, 777, which must
// neither sound nor move the phase.
INSTANTIATE_TEST_SUITE_P(
    Splits, SplitNote,
    ::testing::Values(SplitCase{"two lines", {{run(12345, 17), run(12345, 23)}}},
                      SplitCase{"three lines", {{run(12345, 1), run(12345, 38), run(12345, 1)}}},
                      SplitCase{"two bars", {{run(12345, 17)}, {run(12345, 23)}}},
                      SplitCase{"an empty line between",
                                {{run(12345, 17), run(777, 0), run(12345, 23)}}}),
    test::CaseName{});

TEST(Continuity, ANewPeriodGoesOnFromThePhaseReached) {
    // A jump in the wave at the change would show as a sample far from both
    // its neighbours' levels; the wave changes direction only at its edges.
    const auto samples = renderAll(songOfBars({{{run(20000, 3), run(14000, 3), run(0, 1)}}}));
    const auto change = static_cast<std::size_t>(std::llround(3 * 44100 / kPlayerRowsASecond));
    // The change lies in the middle of these 800 samples, with nearly six cycles of the first tone
    // before it and about eight of the second after it.
    const auto before = std::span(samples).subspan(change - 400, 800);
    const std::vector<double> crossings = risingCrossings(before);
    ASSERT_GE(crossings.size(), 2u);
    // One period of 20000 is 68.9 samples, of 14000 48.2: the crossing
    // spacing goes from one to the other with no short or long gap.
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        const double gap = crossings[i] - crossings[i - 1];
        EXPECT_GT(gap, 48.0) << i;
        EXPECT_LT(gap, 69.0) << i;
    }
}

TEST(Streaming, ChunkSizesDoNotChangeTheSamples) {
    // Two voices with tones, a rest, and changes at different rows, so a chunk may end in the
    // middle of quite different states.
    const ConvertedSong song =
        songOfBars({{{run(3000, 5), run(0, 2), run(45000, 9)}, {run(1000, 16)}},
                    {{run(70000, 16)}, {run(650, 3), run(8000, 13)}}});
    const auto whole = renderAll(song);
    // The song has 119796 samples: chunks of 1 stop at every sample, and chunks of 100000 give a
    // full one and a short remainder. State lost or reset between two calls would change the
    // result.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096},
                                    std::size_t{4097}, std::size_t{100000}}) {
        SongRenderer renderer(song, {});
        EXPECT_EQ(renderAll(renderer, chunk), whole) << chunk;
    }
}

// --- Stretch ---------------------------------------------------------------

constexpr std::int32_t kBarRows = 8;
// Voice 1 plays bar b at period kBarPeriods[b].
constexpr std::array<std::int32_t, 4> kBarPeriods = {10000, 15000, 20000, 30000};

// Each bar has its own period, so the measured pitch tells which bar is heard. The length of 32
// rows is what the tests of the longest render count on.
ConvertedSong fourBarSong() {
    std::vector<test::BarRuns> bars;
    for (const std::int32_t period : kBarPeriods) bars.push_back({run(period, kBarRows)});
    return songOfBars({bars});
}

struct StretchCase {
    std::string name;
    std::int64_t firstBar;
    // Without a value the render goes on to the song's end.
    std::optional<std::int64_t> bars;
    std::vector<std::int64_t> heard;  // the bars expected, in order
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class Stretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, PlaysTheBarsAskedFor) {
    const StretchCase& c = GetParam();
    const ConvertedSong song = fourBarSong();
    SongRenderer renderer(song, {.firstBar = c.firstBar, .bars = c.bars});
    const auto barStart = [](std::size_t bar) {
        // Rounds the bar's start as a whole: bar 1 starts at sample 29949 and bar 2 at 59898.
        return std::llround(static_cast<double>(bar * kBarRows) * 44100 / kPlayerRowsASecond);
    };
    EXPECT_EQ(renderer.totalSamples(), barStart(c.heard.size()));
    for (std::size_t i = 0; i < c.heard.size(); ++i) {
        // The buffer ends exactly at the bar's end, so the next currentBar() is asked on the
        // boundary.
        std::vector<std::int16_t> bar(static_cast<std::size_t>(barStart(i + 1) - barStart(i)));
        // Asked before rendering, it names the bar about to be heard, counted in the song and not
        // from firstBar.
        EXPECT_EQ(renderer.currentBar(), c.heard[i]);
        ASSERT_EQ(renderer.render(bar), bar.size());
        // The bar's start is left out, as the previous note rings into it,
        // and so is its end, where the last bar fades out.
        const auto tone = toneOf(kBarPeriods[c.heard[i]]);
        const std::size_t end = bar.size() - static_cast<std::size_t>(kEndFadeSeconds * 44100);
        EXPECT_NEAR(measuredFrequency(std::span(bar).subspan(200, end - 200), 44100), tone,
                    tone * 1e-3)
            << "bar " << c.heard[i];
    }
    std::vector<std::int16_t> more(10);
    // Past the end render() gives no samples instead of silence or an error.
    EXPECT_EQ(renderer.render(more), 0u);
}

// The largest 64-bit number of bars, added to a first bar of 1, would overflow; the expected
// result is the bars that are left.
INSTANTIATE_TEST_SUITE_P(
    Bars, Stretch,
    ::testing::Values(
        StretchCase{
            .name = "whole song", .firstBar = 0, .bars = std::nullopt, .heard = {0, 1, 2, 3}},
        StretchCase{
            .name = "from the second bar", .firstBar = 1, .bars = std::nullopt, .heard = {1, 2, 3}},
        StretchCase{.name = "two bars from the second", .firstBar = 1, .bars = 2, .heard = {1, 2}},
        StretchCase{.name = "more bars than are left", .firstBar = 2, .bars = 100, .heard = {2, 3}},
        StretchCase{.name = "the last bar", .firstBar = 3, .bars = 1, .heard = {3}},
        StretchCase{.name = "as many bars as there can be",
                    .firstBar = 1,
                    .bars = std::numeric_limits<std::int64_t>::max(),
                    .heard = {1, 2, 3}}),
    test::CaseName{});

// --- Refusals --------------------------------------------------------------

struct RefusalCase {
    std::string name;
    RenderSettings settings;
    std::string message;  // a part of the error's text
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class BadSettings : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BadSettings, AreRefusedWithAReason) {
    const RefusalCase& c = GetParam();
    const ConvertedSong song = fourBarSong();
    try {
        SongRenderer renderer(song, c.settings);
        // Reached only if the constructor threw nothing.
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
    }
}

// A comparison with this is false, so a check for "0 or less" alone would let it through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The 32 rows at 32 / 86401 rows a second last 86401 seconds, a second over 24 hours, and the
// message rounds that up to 25. At 1e-300 rows a second the number of samples would not fit a
// 64-bit integer, so the length has to be judged before it is converted.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadSettings,
    ::testing::Values(
        RefusalCase{"rate too low", {.sampleRate = 7999}, "Sample rate 7999 Hz is out of range"},
        RefusalCase{"rate too high", {.sampleRate = 192001}, "use 8000 to 192000 Hz"},
        RefusalCase{"no rows a second", {.rowsPerSecond = 0.0}, "above 0, not 0"},
        RefusalCase{"negative rows a second", {.rowsPerSecond = -11.78}, "not -11.78"},
        RefusalCase{"rows a second not a number", {.rowsPerSecond = kNaN}, "not nan"},
        RefusalCase{"endless rows a second", {.rowsPerSecond = kInfinity}, "not inf"},
        RefusalCase{"rows so slow the song never ends",
                    {.rowsPerSecond = 1e-300},
                    "At 1e-300 rows per second the render would last"},
        // The song's 32 rows last a day and a second.
        RefusalCase{"a second longer than a day",
                    {.rowsPerSecond = 32.0 / 86401.0},
                    "would last 25 hours; at most 24 hours can be rendered"},
        RefusalCase{"negative first bar", {.firstBar = -1}, "first bar must be 0 or more, not -1"},
        RefusalCase{"no bars", {.bars = 0}, "number of bars must be 1 or more, not 0"},
        RefusalCase{"negative bars", {.bars = -2}, "number of bars must be 1 or more, not -2"}),
    test::CaseName{});

TEST(LongRender, ADayOfSoundIsTheLongest) {
    const ConvertedSong song = fourBarSong();
    // Exactly 86400 seconds is still allowed. That is 3810240000 samples, more than a signed
    // 32-bit count can hold; only the total is asked for, nothing is rendered.
    const SongRenderer renderer(song, {.rowsPerSecond = 32.0 / 86400.0});
    EXPECT_EQ(renderer.totalSamples(), std::int64_t{86400} * 44100);
}

struct NothingCase {
    std::string name;
    ConvertedSong song;
    RenderSettings settings;
    std::string message;  // the whole of the error's text
};

void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class NothingToRender : public ::testing::TestWithParam<NothingCase> {};

TEST_P(NothingToRender, IsRefusedNamingTheSongsBars) {
    const NothingCase& c = GetParam();
    try {
        SongRenderer renderer(c.song, c.settings);
        FAIL() << "rendered " << renderer.totalSamples() << " samples";
    } catch (const Error& e) {
        // Compared as a whole, because the bar numbers in the message are what is being tested.
        EXPECT_STREQ(e.what(), c.message.c_str());
    }
}

// The settings count bars from 0 and the messages from 1, so firstBar 4 is reported as bar 5. In
// the last case 32 rows at 1e9 rows a second are 0.000256 samples at 8000 Hz, which rounds to none
// although the bars do have rows.
INSTANTIATE_TEST_SUITE_P(
    Songs, NothingToRender,
    ::testing::Values(
        NothingCase{"a song without bars", {}, {}, "Nothing to render: the song has no bars"},
        NothingCase{"from the end",
                    fourBarSong(),
                    {.firstBar = 4},
                    "Nothing to render from bar 5: the song ends with bar 4"},
        NothingCase{"from beyond the end",
                    fourBarSong(),
                    {.firstBar = 9, .bars = 2},
                    "Nothing to render from bar 10: the song ends with bar 4"},
        NothingCase{"bars without rows",
                    songOfBars({{{run(10000, 2)}, {run(777, 0)}, {run(777, 0)}}}),
                    {.firstBar = 1},
                    "Nothing to render: bars 2 to 3 have no rows"},
        NothingCase{"rows shorter than a sample",
                    fourBarSong(),
                    {.sampleRate = 8000, .rowsPerSecond = 1e9},
                    "Nothing to render: at 1e+09 rows per second bars 1 to 4 last less than a "
                    "sample"}),
    test::CaseName{});

TEST(BadSong, AnOrderEntryWithoutItsPatternIsRefused) {
    ConvertedSong song = fourBarSong();
    // The third voice's list gets an entry for pattern 0 and one for a pattern 7 that the song
    // lacks; the message calls list 2 "Voice 3" and entry 1 "bar 1".
    song.orders[2] = {0, 7};
    EXPECT_THROW(
        {
            try {
                SongRenderer renderer(song, {});
            } catch (const Error& e) {
                EXPECT_THAT(e.what(), ::testing::HasSubstr("Voice 3 plays pattern 7 in bar 1"));
                // Thrown on so that EXPECT_THROW sees the type after the text has been checked.
                throw;
            }
        },
        Error);
}

}  // namespace
}  // namespace chirpomat
