#include "audio/song_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>

#include "base/errors.h"
#include "base/translation.h"
#include "song/player.h"

namespace chirpomat {

namespace {

constexpr double kPeriodClock = kPlayerClock;
// The most one voice may reach: 1/16 of full scale, so that sixteen never clip.
constexpr int kVoicePeak = 2047;
std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

void refuseBadSettings(const RenderSettings& settings) {
    if (settings.sampleRate < kMinSampleRate || settings.sampleRate > kMaxSampleRate) {
        throw Error(trFormat("Sample rate {} Hz is out of range: use {} to {} Hz",
                             {std::to_string(settings.sampleRate), std::to_string(kMinSampleRate),
                              std::to_string(kMaxSampleRate)}));
    }
    if (!std::isfinite(settings.rowsPerSecond) || settings.rowsPerSecond <= 0.0) {
        throw Error(trFormat("Rows per second must be a number above 0, not {}",
                             {numberText(settings.rowsPerSecond)}));
    }
    if (settings.firstBar < 0) {
        throw Error(trFormat("The first bar must be 0 or more, not {}",
                             {std::to_string(settings.firstBar)}));
    }
    if (settings.bars && *settings.bars < 1) {
        throw Error(trFormat("The number of bars must be 1 or more, not {}",
                             {std::to_string(*settings.bars)}));
    }
    if (!std::isfinite(settings.gain) || settings.gain < 0.0) {
        throw Error(trFormat("The gain must be a number of 0 or more, not {}",
                             {numberText(settings.gain)}));
    }
}

// The bar after the last one `settings` ask for, within the song. Throws
// Error when the first bar is past the song's end.
std::int64_t endBarOf(const ConvertedSong& song, const RenderSettings& settings) {
    refuseBadSettings(settings);
    const auto songBars = static_cast<std::int64_t>(song.barCount());
    if (songBars == 0) throw Error(tr("Nothing to render: the song has no bars"));
    if (settings.firstBar >= songBars) {
        throw Error(trFormat("Nothing to render from bar {}: the song ends with bar {}",
                             {std::to_string(settings.firstBar + 1), std::to_string(songBars)}));
    }
    if (!settings.bars || *settings.bars > songBars - settings.firstBar) return songBars;
    return settings.firstBar + *settings.bars;
}

// The first sample of row `row` of a render at `settings`.
std::int64_t rowStartOf(std::int64_t row, const RenderSettings& settings) {
    return std::llround(static_cast<double>(row) * settings.sampleRate / settings.rowsPerSecond);
}

// Half a cycle of period `period` in samples at `sampleRate`; 0 for a period
// of 0 or less, which has no cycle. Half a cycle of one sample or less is a
// tone at or above the Nyquist frequency, of which a band-limited square
// keeps nothing.
double halfCycleOf(std::int32_t period, int sampleRate) {
    if (period <= 0) return 0.0;
    return 0.5 * sampleRate * period / kPeriodClock;
}

// How far a voice's square wave swings either side of zero. Band-limiting
// lets a wave overshoot: a high tone is rounded towards its sine, 4 / pi of
// the square, and a note's start or change rings for a moment beyond that.
// The swing leaves room for the most any wave can overshoot, so even sixteen
// voices starting one high note together stay within full scale.
int voiceAmplitude() {
    return static_cast<int>(kVoicePeak / BandLimitedStep::table().overshootBound());
}

}  // namespace

std::bitset<kVoiceCount> voicesHeard(const ConvertedSong& song, const RenderSettings& settings) {
    RowCursor cursor(song, settings.firstBar, endBarOf(song, settings));
    std::bitset<kVoiceCount> heard;
    for (std::int64_t row = 0; !cursor.atEnd() && !heard.all(); ++row, cursor.next()) {
        // As the renderer goes, a row that ends before the next sample is passed unheard.
        if (rowStartOf(row + 1, settings) <= rowStartOf(row, settings)) continue;
        const auto& periods = cursor.periods();
        for (int v = 0; v < kVoiceCount; ++v) {
            if (halfCycleOf(periods[v], settings.sampleRate) > 1.0) heard.set(v);
        }
    }
    return heard;
}

SongRenderer::SongRenderer(const ConvertedSong& song, const RenderSettings& settings)
    : settings_(settings),
      cursor_(song, settings.firstBar, endBarOf(song, settings)),
      totalRows_(cursor_.totalRows()),
      currentBar_(settings.firstBar),
      amplitude_(voiceAmplitude()),
      steps_(kBlockSamples + kBlockTail, 0),
      corrections_(kBlockSamples + kBlockTail, 0.0),
      block_(kBlockSamples, 0.0) {
    const std::int64_t endBar = cursor_.endBar();
    if (totalRows_ == 0) {
        throw Error(trFormat("Nothing to render: bars {} to {} have no rows",
                             {std::to_string(settings_.firstBar + 1), std::to_string(endBar)}));
    }
    // Checked before any sample position is worked out, which a long enough
    // render would take past what 64 bits hold.
    const double seconds = static_cast<double>(totalRows_) / settings_.rowsPerSecond;
    if (seconds > kLongestRenderSeconds) {
        throw Error(trFormat(
            "At {} rows per second the render would last {} hours; at most {} hours can be "
            "rendered",
            {numberText(settings_.rowsPerSecond), numberText(std::ceil(seconds / 3600.0)),
             numberText(kLongestRenderSeconds / 3600.0)}));
    }
    totalSamples_ = rowStart(totalRows_);
    if (totalSamples_ == 0) {
        throw Error(
            trFormat("Nothing to render: at {} rows per second bars {} to {} last less "
                     "than a sample",
                     {numberText(settings_.rowsPerSecond), std::to_string(settings_.firstBar + 1),
                      std::to_string(endBar)}));
    }
    fadeSamples_ =
        std::min<std::int64_t>(totalSamples_, std::llround(kEndFadeSeconds * settings_.sampleRate));
    rowEnd_ = rowStart(1);
    currentBar_ = cursor_.bar();
    takeUpPeriods(0);
    passRowsEndingAt(0);
    // The first samples of the delayed stream stand for the time before the
    // render starts: only the band-limiting of its first edges reaches there.
    std::array<double, kStepHalfWidth> before{};
    renderBlock(before);
}

std::int64_t SongRenderer::rowStart(std::int64_t row) const { return rowStartOf(row, settings_); }

std::int64_t SongRenderer::totalSamples() const { return totalSamples_; }

std::int64_t SongRenderer::samplesDone() const { return done_; }

std::int64_t SongRenderer::currentBar() const { return currentBar_; }

std::size_t SongRenderer::render(std::span<std::int16_t> out) {
    const auto count = static_cast<std::size_t>(
        std::min(static_cast<std::int64_t>(out.size()), totalSamples_ - done_));
    for (std::size_t given = 0; given < count;) {
        const std::size_t size = std::min(count - given, kBlockSamples);
        const std::span<double> block(block_.data(), size);
        renderBlock(block);
        // Faded and scaled before the one rounding, so that what each voice's
        // render rounds away is never scaled up.
        for (std::size_t i = 0; i < size; ++i) {
            const double faded = block[i] * fadeAt(done_ + static_cast<std::int64_t>(given + i));
            peak_ = std::max(peak_, std::abs(faded));
            const double sample = std::nearbyint(faded * settings_.gain);
            out[given + i] = static_cast<std::int16_t>(std::clamp(sample, -32767.0, 32767.0));
        }
        given += size;
    }
    done_ += static_cast<std::int64_t>(count);
    return count;
}

void SongRenderer::setVoices(const VoiceSelection& voices) {
    // Every edge before produced_ is in the block already, so the change
    // starts there: the earliest time the band-limiting can still reach.
    const auto at = static_cast<double>(produced_);
    for (int v = 0; v < kVoiceCount; ++v) {
        const bool was = settings_.voices.sounds(v);
        const bool now = voices.sounds(v);
        const int level = waves_[v].level;
        if (was != now && level != 0) addStep(at, now ? level : -level);
    }
    settings_.voices = voices;
}

double SongRenderer::fadeAt(std::int64_t at) const {
    const std::int64_t fadeStart = totalSamples_ - fadeSamples_;
    if (at < fadeStart) return 1.0;
    // A raised cosine from just below 1 down to 0 on the very last sample.
    const double through =
        static_cast<double>(at - fadeStart + 1) / static_cast<double>(fadeSamples_);
    return 0.5 + 0.5 * std::cos(std::numbers::pi * through);
}

void SongRenderer::renderBlock(std::span<double> out) {
    const std::int64_t end = produced_ + static_cast<std::int64_t>(out.size());
    for (std::int64_t at = produced_; at < end;) {
        const std::int64_t until = std::min(end, rowEnd_);
        for (int v = 0; v < kVoiceCount; ++v) {
            addEdgesBefore(waves_[v], settings_.voices.sounds(v), until);
        }
        at = until;
        passRowsEndingAt(at);
    }

    for (std::size_t i = 0; i < out.size(); ++i) {
        level_ += steps_[i];
        out[i] = static_cast<double>(level_) + corrections_[i];
    }
    // What reaches past this block is the start of the next.
    std::copy(steps_.begin() + out.size(), steps_.begin() + out.size() + kBlockTail,
              steps_.begin());
    std::fill(steps_.begin() + kBlockTail, steps_.end(), 0);
    std::copy(corrections_.begin() + out.size(), corrections_.begin() + out.size() + kBlockTail,
              corrections_.begin());
    std::fill(corrections_.begin() + kBlockTail, corrections_.end(), 0.0);
    produced_ = end;
}

void SongRenderer::passRowsEndingAt(std::int64_t at) {
    if (rowEnd_ != at || row_ >= totalRows_) return;
    // A row can be shorter than a sample; it is then never heard.
    do {
        cursor_.next();
        ++row_;
        rowEnd_ = rowStart(row_ + 1);
    } while (row_ < totalRows_ && rowEnd_ <= at);
    if (row_ >= totalRows_) {
        rowEnd_ = std::numeric_limits<std::int64_t>::max();
        return;
    }
    currentBar_ = cursor_.bar();
    takeUpPeriods(at);
}

void SongRenderer::takeUpPeriods(std::int64_t at) {
    const auto& periods = cursor_.periods();
    for (int v = 0; v < kVoiceCount; ++v) {
        VoiceWave& wave = waves_[v];
        if (periods[v] == wave.period) continue;
        if (wave.halfCycle > 0.0) {
            passUnheardEdges(wave, at);
            wave.halfCycleLeft =
                std::clamp((wave.nextEdge - static_cast<double>(at)) / wave.halfCycle, 0.0, 1.0);
        }
        wave.period = periods[v];
        wave.halfCycle = halfCycleOf(wave.period, settings_.sampleRate);
        wave.heard = wave.halfCycle > 1.0;
        int level = 0;
        if (wave.halfCycle > 0.0) {
            wave.nextEdge = static_cast<double>(at) + wave.halfCycleLeft * wave.halfCycle;
            if (wave.heard) level = wave.nextEdgeRises ? -amplitude_ : amplitude_;
        }
        if (level != wave.level) {
            if (settings_.voices.sounds(v)) addStep(static_cast<double>(at), level - wave.level);
            wave.level = level;
        }
    }
}

void SongRenderer::addEdgesBefore(VoiceWave& wave, bool sounds, std::int64_t until) {
    if (!wave.heard) return;
    while (wave.nextEdge < static_cast<double>(until)) {
        const int height = wave.nextEdgeRises ? 2 * amplitude_ : -2 * amplitude_;
        if (sounds) addStep(wave.nextEdge, height);
        wave.level += height;
        wave.nextEdgeRises = !wave.nextEdgeRises;
        wave.nextEdge += wave.halfCycle;
    }
}

void SongRenderer::passUnheardEdges(VoiceWave& wave, std::int64_t at) {
    // Counted at once rather than edge by edge: a tone far above the Nyquist
    // frequency has hundreds of edges a sample.
    const double behind = static_cast<double>(at) - wave.nextEdge;
    if (wave.heard || behind <= 0.0) return;
    const double edges = std::ceil(behind / wave.halfCycle);
    wave.nextEdge += edges * wave.halfCycle;
    if (std::fmod(edges, 2.0) == 1.0) wave.nextEdgeRises = !wave.nextEdgeRises;
}

void SongRenderer::addStep(double at, int height) {
    // In the delayed stream the step lies kStepHalfWidth samples after the
    // time it stands for, so that its correction can start that much before.
    const double inBlock = at - static_cast<double>(produced_);
    const double firstAfter = std::ceil(inBlock);
    const auto first = static_cast<std::size_t>(firstAfter);
    steps_[first + kStepHalfWidth] += height;
    BandLimitedStep::table().addCorrection(
        height, firstAfter - inBlock,
        std::span(corrections_).subspan(first, kStepCorrectionLength));
}

}  // namespace chirpomat
