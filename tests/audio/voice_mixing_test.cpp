// Which voices a render holds, how it is scaled, and how its parts add up.

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/render_peak.h"
#include "audio/song_renderer.h"
#include "audio/voice_selection.h"
#include "base/errors.h"
#include "support/case_names.h"
#include "support/converted_songs.h"
#include "support/stem_sums.h"

namespace chirpomat {
namespace {

using test::renderAll;
using test::run;
using test::songOfBars;

// --- Which voices sound ----------------------------------------------------

struct SelectionCase {
    const char* name;
    std::vector<int> muted;   // from 0
    std::vector<int> soloed;  // from 0
    std::vector<int> heard;   // from 0
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class Selection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection, HearsAsAMixerDoes) {
    const SelectionCase& c = GetParam();
    VoiceSelection voices;
    for (const int v : c.muted) voices.setMuted(v, true);
    for (const int v : c.soloed) voices.setSoloed(v, true);
    std::vector<int> heard;
    for (int v = 0; v < kVoiceCount; ++v) {
        if (voices.sounds(v)) heard.push_back(v);
    }
    EXPECT_EQ(heard, c.heard);
}

std::vector<int> allBut(std::vector<int> left) {
    std::vector<int> voices;
    for (int v = 0; v < kVoiceCount; ++v) {
        if (std::find(left.begin(), left.end(), v) == left.end()) voices.push_back(v);
    }
    return voices;
}

INSTANTIATE_TEST_SUITE_P(Switches, Selection,
                         ::testing::Values(SelectionCase{"NothingPressed", {}, {}, allBut({})},
                                           SelectionCase{"Muted", {0, 11}, {}, allBut({0, 11})},
                                           SelectionCase{"Soloed", {}, {0, 2}, {0, 2}},
                                           SelectionCase{"MutedBeatsSoloed", {2}, {0, 2}, {0}},
                                           SelectionCase{"MutedBesideSoloed", {5}, {15}, {15}},
                                           SelectionCase{"EverySoloMuted", {1}, {1}, {}}),
                         test::CaseName{});

TEST(Selection, SoloOfHearsOneVoice) {
    const VoiceSelection only = VoiceSelection::soloOf(4);
    for (int v = 0; v < kVoiceCount; ++v) EXPECT_EQ(only.sounds(v), v == 4) << "voice " << v;
}

// --- Voices in a render ----------------------------------------------------

// Four voices of two bars, each with notes that start, change and stop at
// their own rows, all sounding at once in places, and the song's end fading.
ConvertedSong fourVoices() {
    return songOfBars({
        {{run(9000, 5), run(0, 3), run(12000, 16)}, {run(9000, 24)}},
        {{run(0, 2), run(20000, 22)}, {run(30000, 10), run(0, 14)}},
        {{run(5000, 24)}, {run(0, 4), run(5100, 20)}},
        {{}, {run(700, 24)}},
    });
}

// Each voice alone.
std::vector<std::vector<std::int16_t>> stemsOf(const ConvertedSong& song, int voices,
                                               RenderSettings settings) {
    std::vector<std::vector<std::int16_t>> stems;
    for (int v = 0; v < voices; ++v) {
        settings.voices = VoiceSelection::soloOf(v);
        stems.push_back(renderAll(song, settings));
    }
    return stems;
}

TEST(VoicesInARender, EachVoiceAloneAddsUpToTheWhole) {
    const ConvertedSong song = fourVoices();
    for (const int rate : {8000, 44100}) {
        const RenderSettings settings{.sampleRate = rate};
        const auto whole = renderAll(song, settings);
        const auto stems = stemsOf(song, 4, settings);
        EXPECT_EQ(test::firstStemMismatch(stems, whole), std::nullopt) << "at " << rate << " Hz";
        for (const auto& stem : stems) EXPECT_NE(stem, whole) << "a stem holds one voice";
    }
}

TEST(VoicesInARender, AMutedVoiceIsLeftOutAndTheRestStayAsTheyWere) {
    const ConvertedSong song = fourVoices();
    RenderSettings settings;
    const auto stems = stemsOf(song, 4, settings);
    settings.voices.setMuted(1, true);
    const auto withoutSecond = renderAll(song, settings);
    EXPECT_EQ(test::firstStemMismatch({stems[0], stems[2], stems[3]}, withoutSecond), std::nullopt);
    EXPECT_EQ(test::firstStemMismatch({stems[0], stems[1], stems[2], stems[3]}, withoutSecond)
                  .has_value(),
              true)
        << "voice 2 would be missed";
}

TEST(VoicesInARender, NoVoiceIsSilence) {
    RenderSettings settings;
    for (int v = 0; v < kVoiceCount; ++v) settings.voices.setMuted(v, true);
    const auto samples = renderAll(fourVoices(), settings);
    EXPECT_FALSE(samples.empty());
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](std::int16_t s) { return s == 0; }));
}

// A change of voices while rendering is heard as soon as the band-limiting
// lets it: after one edge's reach past the samples given out, the render is
// the one that had the new voices from the start, since every voice's phase
// ran on unheard.
struct SwitchCase {
    const char* name;
    VoiceSelection before;
    VoiceSelection after;
};

void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

VoiceSelection muting(int voice) {
    VoiceSelection voices;
    voices.setMuted(voice, true);
    return voices;
}

class SwitchWhileRendering : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchWhileRendering, TakesOverWithinOneEdgesReach) {
    const SwitchCase& c = GetParam();
    const ConvertedSong song = fourVoices();
    RenderSettings settings{.sampleRate = 22050, .voices = c.before};
    const auto before = renderAll(song, settings);
    settings.voices = c.after;
    const auto after = renderAll(song, settings);
    ASSERT_NE(before, after);

    settings.voices = c.before;
    SongRenderer renderer(song, settings);
    // Mid-note in every voice that plays in the first bar.
    std::vector<std::int16_t> heard(5000);
    ASSERT_EQ(renderer.render(heard), heard.size());
    renderer.setVoices(c.after);
    EXPECT_EQ(renderer.voices(), c.after);
    const auto rest = renderAll(renderer);
    heard.insert(heard.end(), rest.begin(), rest.end());

    ASSERT_EQ(heard.size(), after.size());
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + 5000, before.begin()));
    const std::size_t settled = 5000 + kStepCorrectionLength;
    EXPECT_TRUE(std::equal(heard.begin() + settled, heard.end(), after.begin() + settled));
    // The change starts right away: before settling it is neither render.
    EXPECT_FALSE(std::equal(heard.begin() + 5000, heard.begin() + settled, before.begin() + 5000));
}

INSTANTIATE_TEST_SUITE_P(Changes, SwitchWhileRendering,
                         ::testing::Values(SwitchCase{"Mute", {}, muting(0)},
                                           SwitchCase{"Unmute", muting(0), {}},
                                           SwitchCase{"Solo", {}, VoiceSelection::soloOf(2)},
                                           SwitchCase{"SoloAnother", VoiceSelection::soloOf(2),
                                                      VoiceSelection::soloOf(0)}),
                         test::CaseName{});

TEST(VoicesHeard, AreThoseWithATheRenderCanSound) {
    // Voice 1 plays; voice 2 rests; voice 3's tone lies above the Nyquist
    // frequency at 44100 Hz, which leaves nothing of it; voice 4 plays only
    // in the second bar.
    const ConvertedSong song = songOfBars({
        {{run(9000, 24)}, {run(9000, 24)}},
        {{run(0, 24)}, {run(0, 24)}},
        {{run(500, 24)}, {run(500, 24)}},
        {{run(0, 24)}, {run(9000, 24)}},
    });
    EXPECT_EQ(voicesHeard(song, {}), std::bitset<kVoiceCount>(0b1001));
    EXPECT_EQ(voicesHeard(song, {.bars = 1}), std::bitset<kVoiceCount>(0b0001));
    // At 192 kHz voice 3's tone is heard.
    EXPECT_EQ(voicesHeard(song, {.sampleRate = 192000}), std::bitset<kVoiceCount>(0b1101));
    // The voices asked for do not matter: it tells what each would give.
    EXPECT_EQ(voicesHeard(song, {.voices = VoiceSelection::soloOf(1)}),
              std::bitset<kVoiceCount>(0b1001));
}

// --- Scaling ---------------------------------------------------------------

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (const std::int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
    return peak;
}

TEST(Gain, ScalesEachSampleBeforeItIsRounded) {
    const ConvertedSong song = fourVoices();
    const auto plain = renderAll(song, {});
    for (const double gain : {0.0, 0.5, 3.0, 40.0}) {
        const auto scaled = renderAll(song, {.gain = gain});
        ASSERT_EQ(scaled.size(), plain.size());
        // `plain` is rounded once already: the exact sample lies within half an LSB of it.
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const double expected = std::clamp(plain[i] * gain, -32767.0, 32767.0);
            ASSERT_LE(std::abs(scaled[i] - expected), 0.5 * gain + 0.5)
                << "sample " << i << " at gain " << gain;
        }
    }
}

// Scaling a rounded sample would scale its rounding too, and the stems of a
// normalized render would stop adding up to it.
TEST(Gain, LeavesVoicesAddingUpToTheWhole) {
    const ConvertedSong song = fourVoices();
    for (const double gain : {0.5, 1.7, 3.0}) {
        const RenderSettings settings{.gain = gain};
        EXPECT_EQ(test::firstStemMismatch(stemsOf(song, 4, settings), renderAll(song, settings)),
                  std::nullopt)
            << "at gain " << gain;
    }
}

TEST(Gain, OutOfRangeIsRefused) {
    for (const double gain : {-0.5, std::nan(""), HUGE_VAL}) {
        EXPECT_THROW(SongRenderer(fourVoices(), {.gain = gain}), Error) << gain;
    }
}

TEST(Peak, IsTheLargestMagnitudeRendered) {
    const ConvertedSong song = fourVoices();
    SongRenderer renderer(song, {});
    std::int64_t told = 0;
    const double peak =
        renderPeak(renderer, [&](std::int64_t done, std::int64_t total) { told = done - total; });
    EXPECT_NEAR(peak, peakOf(renderAll(song, {})), 0.5) << "the peak before rounding";
    EXPECT_EQ(told, 0) << "the last progress tells the end";
}

TEST(Peak, NormalizedLiesAtMinusOneDecibel) {
    // -1 dBFS of 32767 is 29203.7.
    constexpr int kTarget = 29204;
    const ConvertedSong song = fourVoices();
    for (const VoiceSelection& voices : {VoiceSelection{}, VoiceSelection::soloOf(3)}) {
        SongRenderer measured(song, {.voices = voices});
        const double peak = renderPeak(measured, {});
        const auto normalized = renderAll(song, {.voices = voices, .gain = gainToPeak(peak)});
        EXPECT_EQ(peakOf(normalized), kTarget);
    }
}

TEST(Peak, SilenceHasNothingToScale) {
    EXPECT_EQ(gainToPeak(0), 1.0);
    EXPECT_NEAR(gainToPeak(kFullScale, -6.0), 0.501, 0.001);
}

}  // namespace
}  // namespace chirpomat
