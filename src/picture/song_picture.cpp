#include "picture/song_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "base/translation.h"
#include "picture/picture_spans.h"
#include "song/player.h"

namespace chirpomat {
namespace {

constexpr std::int32_t kOctave = 12;
constexpr double kFontSize = 10;
// Bar numbers closer than this run into each other.
constexpr double kBarNumberRoom = 30;
constexpr int kOutlinesPerStroke = 256;

void setColour(cairo_t* cr, const PictureColour& colour, double alpha = 1) {
    cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, alpha);
}

std::int64_t rowOf(const NotePlace& place, std::int32_t rowsPerBar) {
    return std::int64_t{place.keptBar} * rowsPerBar + place.row;
}

// A span's box on whole pixels, at least one wide: cairo fills and strokes
// such boxes without working out partial coverage, which keeps a long song's
// hundred thousand notes quick to draw.
struct PixelBox {
    double left, top, width, height;
};
PixelBox boxOf(const PictureLayout& layout, std::int64_t first, std::int64_t end,
               std::int32_t pitch) {
    const double left = std::round(layout.xOfRow(static_cast<double>(first)));
    const double right = std::max(std::round(layout.xOfRow(static_cast<double>(end))), left + 1);
    const double top = std::round(layout.yOfPitch(pitch));
    const double bottom =
        std::max(std::round(layout.yOfPitch(pitch) + layout.scale().pixelsPerSemitone), top + 1);
    return PixelBox{left, top, right - left, bottom - top};
}

// `prefix` and then `number`; appended, since GCC 12 warns falsely of an
// overlapping copy when a literal is put before a number's text.
std::string numbered(std::string_view prefix, std::int64_t number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

// The name of the C at `pitch`, which the layout never puts below 0; MIDI's
// note 60 is C4.
std::string octaveName(std::int32_t pitch) {
    return numbered("C", (pitch + kMidiNoteOffset) / kOctave - 1);
}

void showText(cairo_t* cr, double x, double y, const std::string& text) {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
}

double textWidth(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    return extents.x_advance;
}

// The mark of a lost note in the shape its reason gives it, filled in the
// loss colour and ringed in white, so it shows on any voice's colour.
void markLoss(cairo_t* cr, MarkShape shape, double cx, double cy, double size) {
    const double h = size / 2;
    switch (shape) {
        case MarkShape::none:
            return;
        case MarkShape::cross: {
            const double w = h / 2.5;
            cairo_move_to(cr, cx - h, cy - h + w);
            cairo_line_to(cr, cx - h + w, cy - h);
            cairo_line_to(cr, cx, cy - w);
            cairo_line_to(cr, cx + h - w, cy - h);
            cairo_line_to(cr, cx + h, cy - h + w);
            cairo_line_to(cr, cx + w, cy);
            cairo_line_to(cr, cx + h, cy + h - w);
            cairo_line_to(cr, cx + h - w, cy + h);
            cairo_line_to(cr, cx, cy + w);
            cairo_line_to(cr, cx - h + w, cy + h);
            cairo_line_to(cr, cx - h, cy + h - w);
            cairo_line_to(cr, cx - w, cy);
            cairo_close_path(cr);
            break;
        }
        case MarkShape::square:
            cairo_rectangle(cr, cx - h, cy - h, size, size);
            break;
        case MarkShape::triangleDown:
            cairo_move_to(cr, cx - h, cy - h);
            cairo_line_to(cr, cx + h, cy - h);
            cairo_line_to(cr, cx, cy + h);
            cairo_close_path(cr);
            break;
        case MarkShape::triangleUp:
            cairo_move_to(cr, cx - h, cy + h);
            cairo_line_to(cr, cx + h, cy + h);
            cairo_line_to(cr, cx, cy - h);
            cairo_close_path(cr);
            break;
        case MarkShape::diamond:
            cairo_move_to(cr, cx, cy - h);
            cairo_line_to(cr, cx + h, cy);
            cairo_line_to(cr, cx, cy + h);
            cairo_line_to(cr, cx - h, cy);
            cairo_close_path(cr);
            break;
        case MarkShape::circle:
            cairo_new_sub_path(cr);
            cairo_arc(cr, cx, cy, h, 0, 2 * std::numbers::pi);
            break;
    }
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke_preserve(cr);
    setColour(cr, SongPicture::kLossColour);
    cairo_fill(cr);
}

}  // namespace

void SongPicture::SpanIndex::sortByFirst() {
    std::sort(spans.begin(), spans.end(),
              [](const PitchSpan& a, const PitchSpan& b) { return a.first < b.first; });
    longest = 0;
    for (const PitchSpan& span : spans) longest = std::max(longest, span.end - span.first);
}

PictureColour SongPicture::voiceColour(int voice) { return pictureVoiceColour(voice); }

SongPicture::SongPicture(PictureContent content)
    : content_(std::move(content)), repeatOf_(repeatedBars(content_)) {
    voiceSpans_.spans = voiceSpans(content_);
    voiceSpans_.sortByFirst();
    askedSpans_.spans = askedSpans(content_);
    askedSpans_.sortByFirst();
}

void SongPicture::draw(cairo_t* cr, const PictureLayout& layout, const PictureArea& area) const {
    cairo_save(cr);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kFontSize);

    const std::int64_t rowsPerBar = std::max(content_.rowsPerBar, 1);
    const auto firstRow =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(layout.rowAtX(area.x))) - 1, 0);
    const auto endRow = std::min<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(layout.rowAtX(area.x + area.width))) + 1,
        layout.rowCount());
    const std::int64_t firstBar = firstRow / rowsPerBar;
    const std::int64_t endBar = (endRow + rowsPerBar - 1) / rowsPerBar;

    drawBackground(cr, layout, firstBar, endBar);
    drawBarLines(cr, layout, firstBar, endBar);
    drawVoices(cr, layout, firstRow, endRow);
    drawOutlines(cr, layout, firstRow, endRow);
    drawLosses(cr, layout, firstRow, endRow);
    drawCut(cr, layout);
    drawLegend(cr, layout);
    cairo_restore(cr);
}

void SongPicture::drawBackground(cairo_t* cr, const PictureLayout& layout, std::int64_t firstBar,
                                 std::int64_t endBar) const {
    setColour(cr, kBackground);
    cairo_paint(cr);
    const double top = layout.yOfPitch(layout.highPitch());
    const double bottom = layout.yOfPitch(layout.lowPitch()) + layout.scale().pixelsPerSemitone;
    const std::int64_t rowsPerBar = content_.rowsPerBar;
    setColour(cr, kRepeatShade);
    for (std::int64_t bar = firstBar; bar < endBar; ++bar) {
        if (repeatOf_[static_cast<std::size_t>(bar)] < 0) continue;
        const double left = layout.xOfRow(static_cast<double>(bar * rowsPerBar));
        const double right = layout.xOfRow(static_cast<double>((bar + 1) * rowsPerBar));
        cairo_rectangle(cr, left, top, right - left, bottom - top);
    }
    cairo_fill(cr);

    // Octave lines under every C, named on the left.
    const double left = layout.xOfRow(0);
    const double right = layout.xOfRow(static_cast<double>(layout.rowCount()));
    cairo_set_line_width(cr, 1);
    for (std::int32_t pitch = layout.lowPitch(); pitch <= layout.highPitch(); pitch += kOctave) {
        const double y =
            std::round(layout.yOfPitch(pitch) + layout.scale().pixelsPerSemitone) - 0.5;
        cairo_set_source_rgb(cr, 0.82, 0.82, 0.82);
        cairo_move_to(cr, left, y);
        cairo_line_to(cr, right, y);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        showText(cr, 6, y - 1, octaveName(pitch));
    }
}

void SongPicture::drawBarLines(cairo_t* cr, const PictureLayout& layout, std::int64_t firstBar,
                               std::int64_t endBar) const {
    const double top = layout.yOfPitch(layout.highPitch());
    const double bottom = layout.yOfPitch(layout.lowPitch()) + layout.scale().pixelsPerSemitone;
    const double barWidth = layout.scale().pixelsPerRow * content_.rowsPerBar;
    // Every bar is lined; only every so many are numbered when bars are narrow.
    std::int64_t every = 1;
    for (const std::int64_t step : {1, 2, 4, 5, 10, 20, 50, 100, 200, 500, 1000}) {
        every = step;
        if (barWidth * static_cast<double>(step) >= kBarNumberRoom) break;
    }
    cairo_set_line_width(cr, 1);
    for (std::int64_t bar = firstBar; bar <= endBar && bar <= content_.bars; ++bar) {
        const double x =
            std::round(layout.xOfRow(static_cast<double>(bar * content_.rowsPerBar))) + 0.5;
        cairo_set_source_rgb(cr, 0.62, 0.62, 0.62);
        cairo_move_to(cr, x, top);
        cairo_line_to(cr, x, bottom);
        cairo_stroke(cr);
        if (bar == content_.bars) break;
        const std::int64_t number = content_.firstBarNumber + bar;
        if (number % every != 0 && bar != 0) continue;
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        showText(cr, x + 2, 12, std::to_string(number));
        const std::int32_t earlier = repeatOf_[static_cast<std::size_t>(bar)];
        if (earlier >= 0 && barWidth >= kBarNumberRoom) {
            cairo_set_source_rgb(cr, 0.35, 0.42, 0.6);
            showText(cr, x + 2, 25, numbered("=", content_.firstBarNumber + earlier));
        }
    }
}

void SongPicture::drawVoices(cairo_t* cr, const PictureLayout& layout, std::int64_t firstRow,
                             std::int64_t endRow) const {
    const auto& spans = voiceSpans_.spans;
    auto it = std::lower_bound(spans.begin(), spans.end(), firstRow - voiceSpans_.longest,
                               [](const PitchSpan& s, std::int64_t row) { return s.first < row; });
    for (; it != spans.end() && it->first < endRow; ++it) {
        if (it->end <= firstRow) continue;
        const PixelBox box = boxOf(layout, it->first, it->end, it->pitch);
        setColour(cr, voiceColour(it->voice));
        cairo_rectangle(cr, box.left, box.top, box.width, box.height);
        cairo_fill(cr);
    }
}

void SongPicture::drawOutlines(cairo_t* cr, const PictureLayout& layout, std::int64_t firstRow,
                               std::int64_t endRow) const {
    const auto& spans = askedSpans_.spans;
    auto it = std::lower_bound(spans.begin(), spans.end(), firstRow - askedSpans_.longest,
                               [](const PitchSpan& s, std::int64_t row) { return s.first < row; });
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_set_line_width(cr, 1);
    int inPath = 0;
    for (; it != spans.end() && it->first < endRow; ++it) {
        if (it->end <= firstRow) continue;
        const PixelBox box = boxOf(layout, it->first, it->end, it->pitch);
        cairo_rectangle(cr, box.left + 0.5, box.top + 0.5, std::max(box.width - 1, 0.0),
                        std::max(box.height - 1, 0.0));
        // A path of a whole song's outlines costs far more to stroke than its pieces.
        if (++inPath == kOutlinesPerStroke) {
            cairo_stroke(cr);
            inPath = 0;
        }
    }
    cairo_stroke(cr);
}

void SongPicture::drawLosses(cairo_t* cr, const PictureLayout& layout, std::int64_t firstRow,
                             std::int64_t endRow) const {
    const double pitchHeight = layout.scale().pixelsPerSemitone;
    const double size = std::max(7.0, pitchHeight * 1.6);
    for (const LostNote& lost : content_.lost) {
        const std::int64_t row = rowOf(lost.place, content_.rowsPerBar);
        if (row < firstRow - 2 || row >= endRow + 2) continue;
        markLoss(cr, markShapeOf(lost.reason), layout.xOfRow(static_cast<double>(row) + 0.5),
                 layout.yOfPitch(lost.pitch) + pitchHeight / 2, size);
    }
}

void SongPicture::drawCut(cairo_t* cr, const PictureLayout& layout) const {
    if (!content_.cut) return;
    const double left = layout.xOfRow(
        static_cast<double>(std::int64_t{content_.cut->keptBar} * content_.rowsPerBar));
    const double right = layout.xOfRow(static_cast<double>(layout.rowCount()));
    const double top = 0;
    const double bottom = layout.yOfPitch(layout.lowPitch()) + layout.scale().pixelsPerSemitone;
    cairo_set_source_rgba(cr, 0.35, 0.35, 0.35, 0.5);
    cairo_rectangle(cr, left, top, std::max(right - left, 0.0), bottom - top);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, left, bottom);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    showText(cr, left + 4, layout.yOfPitch(layout.highPitch()) + 12,
             trFormat("cut here: {} bytes", {std::to_string(content_.cut->bytes)}));
}

void SongPicture::drawLegend(cairo_t* cr, const PictureLayout& layout) const {
    const double top = layout.legendTop();
    double x = 6;
    double y = top + 14;
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    showText(cr, x, y, tr("voices"));
    x += 46;
    for (int voice = 0; voice < kVoiceCount; ++voice) {
        setColour(cr, voiceColour(voice));
        cairo_rectangle(cr, x, y - 9, 10, 10);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        const std::string number = std::to_string(voice + 1);
        showText(cr, x + 12, y, number);
        x += 16 + textWidth(cr, number) + 4;
    }

    x = 6;
    y = top + 36;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x + 0.5, y - 8.5, 16, 8);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    const std::string asked = tr("asked");
    showText(cr, x + 20, y, asked);
    x += 20 + textWidth(cr, asked) + 14;
    setColour(cr, kRepeatShade);
    cairo_rectangle(cr, x, y - 9, 16, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    const std::string repeat = tr("repeat");
    showText(cr, x + 20, y, repeat);
    x += 20 + textWidth(cr, repeat) + 14;
    for (const LossReason reason : kLossReasonsInReportOrder) {
        const MarkShape shape = markShapeOf(reason);
        if (shape == MarkShape::none) continue;
        markLoss(cr, shape, x + 5, y - 4, 9);
        const std::string name = tr(lossReasonRow(reason).name);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        showText(cr, x + 13, y, name);
        x += 13 + textWidth(cr, name) + 14;
    }
}

}  // namespace chirpomat
