/*
 * Shows one conversion's picture in a scrolling, zooming viewport with a playhead over it. A
 * picture and a scale give a layout, which turns rows and pitches into content pixels; the scroll
 * bars hold the offset between those and viewport pixels. Whatever changes the layout or the
 * viewport's size must refresh the scroll ranges before it sets a scroll position, since a bar
 * clamps to its current range. Scrolling, zooming and playhead moves only request a repaint, and
 * painting reads all of this state afresh.
 */
#include "gui/picture_view.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "picture/cairo_handles.h"
#include "picture/scene_drawing.h"

namespace chirpomat::gui {
namespace {

// One notch of the wheel (120 eighths of a degree) zooms by about a fifth.
constexpr double kZoomPerEighthDegree = 1.0015;
// A playhead that runs off the right edge comes back in this far from the left.
constexpr double kPlayheadLead = 0.1;
// A chosen bar is shown a third of the way in, with what led up to it on its left.
constexpr double kBarLead = 1.0 / 3;
constexpr int kPlayheadWidth = 2;

int ceilToInt(double value) { return static_cast<int>(std::ceil(value)); }

}  // namespace

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ResultPicture"));
    // The whole viewport is drawn on every paint, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    updateScrollBars();
}

void PictureView::showPicture(const PictureContent& content) {
    picture_.emplace(content);
    scale_ = PictureLayout::fileScale(picture_->content());
    // The zoom limits hold from the first showing, not only once the wheel is used.
    scale_.pixelsPerRow = std::clamp(scale_.pixelsPerRow, kMinPixelsPerRow, kMaxPixelsPerRow);
    layout_.emplace(picture_->content(), scale_);
    playhead_.reset();
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// Zooms while keeping the row under anchorX, a viewport position, in place. The row is read from
// the old layout before that is replaced: with the bar at 100 and anchorX 50 it lies at content x
// 150, and if the new layout puts it at 250 the bar goes to 200. Near either end the bar's range
// may stop it short.
void PictureView::setPixelsPerRow(double pixelsPerRow, double anchorX) {
    if (!picture_) return;
    const double row = layout_->rowAtX(horizontalScrollBar()->value() + anchorX);
    scale_.pixelsPerRow = std::clamp(pixelsPerRow, kMinPixelsPerRow, kMaxPixelsPerRow);
    layout_.emplace(picture_->content(), scale_);
    updateScrollBars();
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(layout_->xOfRow(row) - anchorX)));
    viewport()->update();
}

// In content pixels, so a caller drawing in the viewport must subtract the scroll position.
double PictureView::xOfRow(double row) const {
    return layout_ ? layout_->xOfRow(row) : PictureLayout::kLeftMargin;
}

double PictureView::yOfPitch(std::int32_t pitch) const {
    return layout_ ? layout_->yOfPitch(pitch) : PictureLayout::kTopMargin;
}

void PictureView::revealBar(std::int32_t keptBar) {
    if (!picture_) return;
    const double rowsPerBar = picture_->content().rowsPerBar;
    // Bars count from 0 and the end is exclusive: with 16 rows per bar, bar 2 spans rows 32 to 48.
    revealSpan(xOfRow(keptBar * rowsPerBar), xOfRow((keptBar + 1) * rowsPerBar), kBarLead);
}

void PictureView::revealPitch(std::int32_t pitch) {
    if (!picture_) return;
    const double top = yOfPitch(pitch);
    const double bottom = top + scale_.pixelsPerSemitone;
    QScrollBar& bar = *verticalScrollBar();
    const int height = viewport()->height();
    if (top >= bar.value() && bottom <= bar.value() + height) return;
    // Centres the pitch: top 300, bottom 310 and height 200 give 205, leaving its middle 100
    // pixels down the viewport.
    bar.setValue(static_cast<int>(std::lround((top + bottom - height) / 2)));
}

void PictureView::setPlayhead(std::optional<std::int64_t> row) {
    // A repeated row neither repaints nor scrolls, so a view scrolled away from the playhead stays
    // there until the row changes.
    if (row == playhead_) return;
    playhead_ = row;
    if (playhead_) {
        const double x = xOfRow(static_cast<double>(*playhead_));
        revealSpan(x, x + kPlayheadWidth, kPlayheadLead);
    }
    viewport()->update();
}

// Leaves the view alone when the whole span is visible; otherwise puts its left edge at the
// fraction `lead` of the viewport's width. At width 800 and lead 0.1, a playhead at 1000 scrolls
// to 920.
void PictureView::revealSpan(double left, double right, double lead) {
    QScrollBar& bar = *horizontalScrollBar();
    const int width = viewport()->width();
    if (left >= bar.value() && right <= bar.value() + width) return;
    bar.setValue(static_cast<int>(std::lround(left - width * lead)));
}

void PictureView::paintEvent(QPaintEvent*) {
    QWidget& port = *viewport();
    const qreal ratio = port.devicePixelRatioF();
    // Sized in device pixels for sharp output on scaled screens; this premultiplied format is the
    // one cairo's ARGB32 surface expects, so cairo can draw straight into the image's memory.
    QImage image(port.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(palette().color(QPalette::Window));

    const double left = horizontalScrollBar()->value();
    const double top = verticalScrollBar()->value();
    if (picture_) {
        // Of the picture, only the part under the viewport.
        const double right = std::min(left + port.width(), layout_->width());
        const double bottom = std::min(top + port.height(), layout_->height());
        const CairoSurface surface(cairo_image_surface_create_for_data(
            image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(),
            static_cast<int>(image.bytesPerLine())));
        {
            const CairoContext cr(cairo_create(surface.get()));
            cairo_scale(cr.get(), ratio, ratio);
            // Applied after the scale, so the scroll offset stays in logical pixels.
            cairo_translate(cr.get(), -left, -top);
            drawPicture(
                cr.get(), *picture_, *layout_,
                PictureArea{left, top, std::max(right - left, 0.0), std::max(bottom - top, 0.0)});
        }
        // Cairo's pending drawing must reach the image's memory before QPainter reads it.
        cairo_surface_flush(surface.get());
    }

    QPainter painter(&port);
    painter.drawImage(QPoint(0, 0), image);
    if (picture_ && playhead_) {
        const double x = xOfRow(static_cast<double>(*playhead_)) - left;
        // The playhead ends at the lower edge of the lowest pitch's row, not at the viewport's
        // bottom.
        const double bottom =
            layout_->yOfPitch(layout_->lowPitch()) + scale_.pixelsPerSemitone - top;
        painter.fillRect(QRectF(x, 0, kPlayheadWidth, bottom), QColor::fromRgb(kPlayheadColour));
    }
}

void PictureView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta =
            event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        setPixelsPerRow(scale_.pixelsPerRow * std::pow(kZoomPerEighthDegree, delta),
                        event->position().x());
        event->accept();
        return;
    }
    // A picture as low as the window has only time to scroll through.
    if (verticalScrollBar()->maximum() == 0 && event->angleDelta().x() == 0) {
        QScrollBar& bar = *horizontalScrollBar();
        // One notch, 120, with a single step of 20 moves 60 pixels; turning the wheel away from
        // the person goes left.
        bar.setValue(bar.value() - event->angleDelta().y() * bar.singleStep() / 40);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PictureView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

QSize PictureView::viewportSizeHint() const {
    if (!layout_) return QAbstractScrollArea::viewportSizeHint();
    return {ceilToInt(layout_->width()), ceilToInt(layout_->height())};
}

// Replaces Qt's own handling of a moved bar: painting takes its offset from the bars, so a full
// repaint is enough.
void PictureView::scrollContentsBy(int, int) { viewport()->update(); }

void PictureView::updateScrollBars() {
    const QSize port = viewport()->size();
    const int width = layout_ ? ceilToInt(layout_->width()) : 0;
    const int height = layout_ ? ceilToInt(layout_->height()) : 0;
    QScrollBar& across = *horizontalScrollBar();
    // A picture 1000 wide in a viewport of 800 scrolls from 0 to 200; one that fits gets a maximum
    // of 0, which the wheel handling relies on for the height.
    across.setRange(0, std::max(width - port.width(), 0));
    across.setPageStep(port.width());
    QScrollBar& down = *verticalScrollBar();
    down.setRange(0, std::max(height - port.height(), 0));
    down.setPageStep(port.height());
}

}  // namespace chirpomat::gui
