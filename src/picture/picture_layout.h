#pragma once

#include <cstdint>

#include "picture/picture_content.h"

namespace chirpomat {

// How large the picture draws one row and one semitone, in pixels.
struct PictureScale {
    double pixelsPerRow = 4;       // the width of one row
    double pixelsPerSemitone = 5;  // the height of one pitch's band
};

// A rectangle of the picture, in its pixels from its top left corner.
struct PictureArea {
    double x = 0;       // left edge
    double y = 0;       // top edge
    double width = 0;   // to the right of x
    double height = 0;  // below y
};

// Where everything goes: time left to right in rows, pitch upwards, with room
// for bar numbers above, octave names on the left and the legend below.
class PictureLayout {
public:
    static constexpr double kLeftMargin = 44;       // the octave names' column
    static constexpr double kRightMargin = 16;      // room past the last bar line
    static constexpr double kTopMargin = 30;        // the bar numbers' line
    static constexpr double kLegendHeight = 52;     // the two legend lines below
    static constexpr double kMinWidth = 800;        // the narrowest picture file
    static constexpr double kMinHeight = 300;       // the lowest picture file
    static constexpr double kMaxFileWidth = 16000;  // long songs are squeezed to fit this

    PictureLayout(const PictureContent& content, const PictureScale& scale);
    // The scale a picture file is drawn at: bars wide enough to read the
    // notes, the whole picture between its least and greatest size.
    static PictureScale fileScale(const PictureContent& content);

    // The scale this layout draws at.
    const PictureScale& scale() const { return scale_; }
    // Rows drawn: every bar, converted or past the cut.
    std::int64_t rowCount() const { return rows_; }
    // The lowest and highest pitch the picture has room for, whole octaves.
    std::int32_t lowPitch() const { return lowPitch_; }
    std::int32_t highPitch() const { return highPitch_; }
    // The whole picture's size in pixels; never narrower than kMinWidth, so the
    // legend shows whole.
    double width() const;
    double height() const;
    // The left edge of row `row`; rows past the end lie further right.
    double xOfRow(double row) const { return kLeftMargin + row * scale_.pixelsPerRow; }
    // The row under `x`, fractional.
    double rowAtX(double x) const { return (x - kLeftMargin) / scale_.pixelsPerRow; }
    // The top edge of pitch `pitch`'s band; pitches beyond the range are drawn at its edge.
    double yOfPitch(std::int32_t pitch) const;
    // The top of the legend.
    double legendTop() const { return yOfPitch(lowPitch_) + scale_.pixelsPerSemitone + 8; }

private:
    PictureScale scale_;
    std::int64_t rows_ = 0;
    std::int32_t lowPitch_ = 0;
    std::int32_t highPitch_ = 0;
};

}  // namespace chirpomat
