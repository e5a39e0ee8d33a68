#include "audio/song_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "state/errors.h"
#include "state/translation.h"

namespace chirpomat {

namespace {

// The player's clock: a period p sounds 12800000 / p Hz.
constexpr double kPeriodClock = 12800000.0;
// The most one voice may reach: 1/16 of full scale, so that sixteen never clip.
constexpr int kVoicePeak = 2047;
// Far more samples than any song needs, and far from where the sample
// positions would lose whole samples in a double.
constexpr double kMostSamples = 1e15;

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
    if (settings.bars && *settings.bars < 0) {
        throw Error(trFormat("The number of bars must be 0 or more, not {}",
                             {std::to_string(*settings.bars)}));
    }
}

// The bar after the last one `settings` ask for, within the song.
std::int64_t endBarOf(const ConvertedSong& song, const RenderSettings& settings) {
    refuseBadSettings(settings);
    const auto songBars = static_cast<std::int64_t>(song.barCount());
    if (settings.firstBar >= songBars) return settings.firstBar;
    if (!settings.bars || *settings.bars > songBars - settings.firstBar) return songBars;
    return settings.firstBar + *settings.bars;
}

// Half a cycle of period `period` in samples at `sampleRate`, or 0 when it
// is silent: a period of 0 or less, or a tone at or above the Nyquist
// frequency, of which a band-limited square keeps nothing.
double halfCycleOf(std::int32_t period, int sampleRate) {
    if (period <= 0) return 0.0;
    const double frequency = kPeriodClock / period;
    if (2.0 * frequency >= sampleRate) return 0.0;
    return 0.5 * sampleRate / frequency;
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

SongRenderer::SongRenderer(const ConvertedSong& song, const RenderSettings& settings)
    : settings_(settings),
      cursor_(song, settings.firstBar, endBarOf(song, settings)),
      totalRows_(cursor_.totalRows()),
      currentBar_(settings.firstBar),
      amplitude_(voiceAmplitude()),
      steps_(kBlockSamples + kBlockTail, 0),
      corrections_(kBlockSamples + kBlockTail, 0.0) {
    const double samples =
        static_cast<double>(totalRows_) * settings_.sampleRate / settings_.rowsPerSecond;
    if (!(samples < kMostSamples)) {
        throw Error(trFormat("At {} rows per second the song would last too long to render",
                             {numberText(settings_.rowsPerSecond)}));
    }
    totalSamples_ = rowStart(totalRows_);
    if (totalRows_ == 0) return;
    rowEnd_ = rowStart(1);
    currentBar_ = cursor_.bar();
    takeUpPeriods(0);
    passRowsEndingAt(0);
}

std::int64_t SongRenderer::rowStart(std::int64_t row) const {
    return std::llround(static_cast<double>(row) * settings_.sampleRate / settings_.rowsPerSecond);
}

std::int64_t SongRenderer::totalSamples() const { return totalSamples_; }

std::int64_t SongRenderer::samplesDone() const { return done_; }

std::int64_t SongRenderer::currentBar() const { return currentBar_; }

std::size_t SongRenderer::render(std::span<std::int16_t> out) {
    std::size_t given = 0;
    while (given < out.size() && done_ < totalSamples_) {
        const std::size_t count = std::min(
            {out.size() - given, kBlockSamples, static_cast<std::size_t>(totalSamples_ - done_)});
        renderBlock(out.subspan(given, count));
        given += count;
    }
    return given;
}

void SongRenderer::renderBlock(std::span<std::int16_t> out) {
    const std::int64_t end = done_ + static_cast<std::int64_t>(out.size());
    for (std::int64_t at = done_; at < end;) {
        const std::int64_t until = std::min(end, rowEnd_);
        for (VoiceWave& wave : waves_) addEdgesBefore(wave, until);
        at = until;
        passRowsEndingAt(at);
    }

    for (std::size_t i = 0; i < out.size(); ++i) {
        level_ += steps_[i];
        const double sample = std::nearbyint(static_cast<double>(level_) + corrections_[i]);
        out[i] = static_cast<std::int16_t>(std::clamp(sample, -32767.0, 32767.0));
    }
    // What reaches past this block is the start of the next.
    std::copy(steps_.begin() + out.size(), steps_.begin() + out.size() + kBlockTail,
              steps_.begin());
    std::fill(steps_.begin() + kBlockTail, steps_.end(), 0);
    std::copy(corrections_.begin() + out.size(), corrections_.begin() + out.size() + kBlockTail,
              corrections_.begin());
    std::fill(corrections_.begin() + kBlockTail, corrections_.end(), 0.0);
    done_ = end;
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
        if (wave.halfCycle > 0.0) wave.halfCycleLeft = (wave.nextEdge - at) / wave.halfCycle;
        wave.period = periods[v];
        wave.halfCycle = halfCycleOf(wave.period, settings_.sampleRate);
        int level = 0;
        if (wave.halfCycle > 0.0) {
            wave.nextEdge = static_cast<double>(at) + wave.halfCycleLeft * wave.halfCycle;
            level = wave.nextEdgeRises ? -amplitude_ : amplitude_;
        }
        if (level != wave.level) {
            addStep(static_cast<double>(at), level - wave.level);
            wave.level = level;
        }
    }
}

void SongRenderer::addEdgesBefore(VoiceWave& wave, std::int64_t until) {
    if (wave.halfCycle <= 0.0) return;
    while (wave.nextEdge < static_cast<double>(until)) {
        const int height = wave.nextEdgeRises ? 2 * amplitude_ : -2 * amplitude_;
        addStep(wave.nextEdge, height);
        wave.level += height;
        wave.nextEdgeRises = !wave.nextEdgeRises;
        wave.nextEdge += wave.halfCycle;
    }
}

void SongRenderer::addStep(double at, int height) {
    // The step sounds kStepHalfWidth samples late, so that its correction
    // can start that much before it.
    const double inBlock = at - static_cast<double>(done_);
    const double firstAfter = std::ceil(inBlock);
    const auto first = static_cast<std::size_t>(firstAfter);
    steps_[first + kStepHalfWidth] += height;
    BandLimitedStep::table().addCorrection(
        height, firstAfter - inBlock,
        std::span(corrections_).subspan(first, kStepCorrectionLength));
}

}  // namespace chirpomat
