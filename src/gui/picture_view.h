#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <cstdint>
#include <optional>

#include "picture/picture_content.h"
#include "picture/picture_layout.h"
#include "picture/song_picture.h"

namespace chirpomat::gui {

// The picture of a conversion in a scrolled window: only the part in view is
// drawn, Ctrl and the mouse wheel stretch or squeeze the time axis around the
// pointer, and a playhead marks the row being heard.
class PictureView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The narrowest and widest a row is drawn when zooming, in pixels.
    static constexpr double kMinPixelsPerRow = 0.1;
    static constexpr double kMaxPixelsPerRow = 48;
    // The playhead's colour, which nothing else in the picture is drawn in.
    static constexpr QRgb kPlayheadColour = 0xff000000;

    // Empty until a picture is shown.
    explicit PictureView(QWidget* parent = nullptr);

    // Shows the picture of `content` from its start, at the scale a picture file has.
    void showPicture(const PictureContent& content);
    // The picture shown; none before one is.
    const std::optional<SongPicture>& picture() const { return picture_; }
    // The scale the picture is drawn at.
    const PictureScale& scale() const { return scale_; }
    // Draws a row `pixelsPerRow` wide (kept within the zoom limits), keeping
    // the picture's point at viewport x `anchorX` where it is.
    void setPixelsPerRow(double pixelsPerRow, double anchorX);
    // The left edge of row `row` in the picture's pixels, at the current scale.
    double xOfRow(double row) const;
    // The top edge of pitch `pitch`'s band in the picture's pixels.
    double yOfPitch(std::int32_t pitch) const;

    // Scrolls sideways so that bar `keptBar` (from 0) is in view; a bar in view stays put.
    void revealBar(std::int32_t keptBar);
    // Scrolls up or down so that pitch `pitch` is in view.
    void revealPitch(std::int32_t pitch);
    // Marks row `row` as the one heard and keeps it in view; none takes the mark away.
    void setPlayhead(std::optional<std::int64_t> row);
    // The row marked as heard, if any.
    std::optional<std::int64_t> playhead() const { return playhead_; }

protected:
    // Draws the visible part of the picture and the playhead.
    void paintEvent(QPaintEvent* event) override;
    // Ctrl zooms the time axis; without it the wheel scrolls.
    void wheelEvent(QWheelEvent* event) override;
    // The scroll bars follow the viewport's size.
    void resizeEvent(QResizeEvent* event) override;
    // The picture's size at the current scale.
    QSize viewportSizeHint() const override;
    // The whole view is drawn anew, so the playhead is never left behind.
    void scrollContentsBy(int dx, int dy) override;

private:
    // The scroll bars' ranges for the picture's size at the current scale.
    void updateScrollBars();
    // Scrolls sideways so that picture x `left` to `right` is in view,
    // placing it `lead` of the viewport's width from the left when it is not.
    void revealSpan(double left, double right, double lead);

    std::optional<SongPicture> picture_;
    // Laid out again whenever the scale changes; none without a picture.
    std::optional<PictureLayout> layout_;
    PictureScale scale_;
    std::optional<std::int64_t> playhead_;
};

}  // namespace chirpomat::gui
