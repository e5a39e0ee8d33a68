#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/band_limited_step.h"
#include "audio/render_settings.h"
#include "audio/row_cursor.h"
#include "audio/voice_selection.h"
#include "song/converted_song.h"
#include "song/player.h"

namespace chirpomat {

// The voices that `settings` would hear in `song` if all were heard: those
// with a tone below the Nyquist frequency in a row that lasts to the next
// sample. A voice outside them gives nothing but silence. Throws Error as
// SongRenderer's constructor does.
std::bitset<kVoiceCount> voicesHeard(const ConvertedSong& song, const RenderSettings& settings);

// Turns a converted song into mono 16-bit samples, a block at a time, so the
// memory it takes does not grow with the song. Each row with a period p > 0
// sounds a band-limited square wave of kPlayerClock / p Hz; a voice's phase runs
// on across rows, and each voice has at most 1/16 of full scale. A tone at
// or above the Nyquist frequency is silent, as band-limiting leaves it, but
// its phase runs on as the player's would; a period of 0 or less is silent
// and holds the phase. Row k of the render starts at sample
// round(k * sampleRate / rowsPerSecond), and the render ends with the last
// row, whose last kEndFadeSeconds at most fade out to zero. A voice left out
// of the settings' voices adds nothing, yet its phase runs on as if heard, so
// the render is the sum of the renders of each voice alone, up to rounding.
class SongRenderer {
public:
    // `song` must outlive the renderer. Throws Error for settings out of
    // range, when there is nothing to render (no rows in the bars asked for,
    // or rows shorter than a sample) and when the render would last longer
    // than kLongestRenderSeconds.
    SongRenderer(const ConvertedSong& song, const RenderSettings& settings);

    // Fills `out` with the next samples; returns how many, fewer than
    // out.size() only once the end is reached.
    std::size_t render(std::span<std::int16_t> out);

    // Samples the whole render gives.
    std::int64_t totalSamples() const;
    // Samples given so far.
    std::int64_t samplesDone() const;
    // The largest magnitude those samples had before the gain and the
    // rounding to 16 bits: a gain of T / peak takes them to T at most, and the
    // loudest to T once rounded.
    double peakBeforeGain() const { return peak_; }
    // The bar being heard, counted from 0 in the song.
    std::int64_t currentBar() const;
    // The samples' rate in hertz.
    int sampleRate() const { return settings_.sampleRate; }

    // Hears `voices` from kStepHalfWidth samples after those given out on,
    // the soonest the band-limiting lets a change start. A voice brought in or
    // taken out starts or stops as a note does, where its wave stands, so a
    // change while playing is heard at once, and as smoothly as a note.
    void setVoices(const VoiceSelection& voices);
    const VoiceSelection& voices() const { return settings_.voices; }

private:
    // One voice's square wave, kept as the time of its next edge so that its
    // phase runs on exactly from row to row.
    struct VoiceWave {
        std::int32_t period = 0;     // the period it sounds, or last sounded
        double halfCycle = 0.0;      // samples between its edges; 0: held (period 0 or less)
        bool heard = false;          // below the Nyquist frequency, so its edges sound
        double nextEdge = 0.0;       // when its next edge comes, in samples from the start
        bool nextEdgeRises = false;  // whether that edge goes from low to high
        double halfCycleLeft = 1.0;  // the part of a half cycle left when its period changed
        int level = 0;               // where its sampled wave stands now, heard or not
    };

    // The first sample of row `row` of the render.
    std::int64_t rowStart(std::int64_t row) const;
    // Renders out.size() samples, at most kBlockSamples, of the delayed
    // stream, whose every sample stands for the time kStepHalfWidth samples
    // before it; not yet rounded.
    void renderBlock(std::span<double> out);
    // What sample `at` of the render is multiplied by in the end's fade: 1
    // before it starts.
    double fadeAt(std::int64_t at) const;
    // Goes on past every row that has ended by sample `at`.
    void passRowsEndingAt(std::int64_t at);
    // Lets each voice take up its period in the current row from sample `at` on.
    void takeUpPeriods(std::int64_t at);
    // Puts each edge of `wave` before sample `until` into the block, if heard.
    void addEdgesBefore(VoiceWave& wave, bool sounds, std::int64_t until);
    // Moves the next edge of a wave nobody hears past sample `at`, as many
    // edges on as have passed unheard.
    static void passUnheardEdges(VoiceWave& wave, std::int64_t at);
    // Puts a band-limited step of `height` at time `at` into the block.
    void addStep(double at, int height);

    static constexpr std::size_t kBlockSamples = 4096;
    // What lies past a block and goes on to the next: one edge's reach and
    // the delayed step at its end.
    static constexpr std::size_t kBlockTail = 2 * kStepHalfWidth + 2;

    RenderSettings settings_;
    RowCursor cursor_;
    std::int64_t totalRows_ = 0;
    std::int64_t totalSamples_ = 0;
    std::int64_t fadeSamples_ = 0;  // the last samples, which fade out
    std::int64_t done_ = 0;         // samples given out
    // Samples of the delayed stream rendered: the band-limiting of an edge
    // reaches kStepHalfWidth samples before it, so the stream runs that far
    // ahead of what is given out, and the render starts past its first ones.
    std::int64_t produced_ = 0;
    std::int64_t row_ = 0;     // the row being rendered, counted from the first bar's
    std::int64_t rowEnd_ = 0;  // the first sample after it
    std::int64_t currentBar_ = 0;
    int amplitude_;  // how far each voice's square swings either side of zero
    std::array<VoiceWave, kVoiceCount> waves_{};
    std::vector<int> steps_;           // the sampled steps, added up as the samples go out
    std::vector<double> corrections_;  // the band-limiting, added to single samples
    std::int64_t level_ = 0;           // the sum of the steps given out so far
    std::vector<double> block_;        // a block of samples before they are rounded
    double peak_ = 0.0;                // see peakBeforeGain()
};

}  // namespace chirpomat
