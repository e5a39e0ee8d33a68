#include "picture/picture_layout.h"

#include <algorithm>
#include <limits>

namespace chirpomat {
namespace {

constexpr std::int32_t kOctave = 12;
// Below 0 the sampler plays nothing (such notes are lost as out of range), and
// far above only absurd transpositions reach: the picture does not grow for
// them, and draws them at its edge.
constexpr std::int32_t kLowestDrawn = 0;
constexpr std::int32_t kHighestDrawn = 16 * kOctave - 1;
// Drawn when the song has no notes at all: the octaves around middle C.
constexpr std::int32_t kQuietLow = 2 * kOctave;
constexpr std::int32_t kQuietHigh = 5 * kOctave - 1;

// Bars narrower than this hide their notes' shapes; wider ones waste room.
constexpr double kNarrowestBar = 40;
constexpr double kWidestBar = 192;
constexpr double kPixelsPerRowForBar = 3;

// Pitches are clamped to kLowestDrawn and above, so none is negative.
std::int32_t floorToOctave(std::int32_t pitch) { return pitch / kOctave * kOctave; }

}  // namespace

PictureLayout::PictureLayout(const PictureContent& content, const PictureScale& scale)
    : scale_(scale), rows_(std::int64_t{std::max(content.bars, 0)} * content.rowsPerBar) {
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = std::numeric_limits<std::int32_t>::min();
    const auto take = [&](std::int32_t pitch) {
        pitch = std::clamp(pitch, kLowestDrawn, kHighestDrawn);
        low = std::min(low, pitch);
        high = std::max(high, pitch);
    };
    for (const AskedNote& note : content.asked) take(note.pitch);
    for (const LostNote& lost : content.lost) take(lost.pitch);
    for (const SongPattern& pattern : content.song.patterns) {
        for (const RowRun& run : pattern.runs) {
            if (run.period != 0) take(run.note);
        }
    }
    if (low > high) {
        low = kQuietLow;
        high = kQuietHigh;
    }
    lowPitch_ = floorToOctave(low);
    highPitch_ = floorToOctave(high) + kOctave - 1;
}

PictureScale PictureLayout::fileScale(const PictureContent& content) {
    PictureScale scale;
    const double rowsPerBar = std::max(content.rowsPerBar, 1);
    const double bar = std::clamp(rowsPerBar * kPixelsPerRowForBar, kNarrowestBar, kWidestBar);
    scale.pixelsPerRow = bar / rowsPerBar;
    const double rows = rowsPerBar * std::max(content.bars, 0);
    const double margins = kLeftMargin + kRightMargin;
    if (rows > 0) {
        const double width = margins + rows * scale.pixelsPerRow;
        if (width < kMinWidth) scale.pixelsPerRow = (kMinWidth - margins) / rows;
        if (width > kMaxFileWidth) scale.pixelsPerRow = (kMaxFileWidth - margins) / rows;
    }
    const PictureLayout layout(content, scale);
    if (layout.height() < kMinHeight) {
        const double semitones = layout.highPitch() - layout.lowPitch() + 1;
        scale.pixelsPerSemitone += (kMinHeight - layout.height()) / semitones;
    }
    return scale;
}

// However few bars are drawn, even none past a late start bar, the legend
// needs the least width.
double PictureLayout::width() const {
    return std::max(xOfRow(static_cast<double>(rows_)) + kRightMargin, kMinWidth);
}

double PictureLayout::height() const { return legendTop() + kLegendHeight; }

double PictureLayout::yOfPitch(std::int32_t pitch) const {
    pitch = std::clamp(pitch, lowPitch_, highPitch_);
    return kTopMargin + (highPitch_ - pitch) * scale_.pixelsPerSemitone;
}

}  // namespace chirpomat
