/*
 * Turns a song's converted content into a list of drawing steps for the part of the page in view.
 * The constructor works out the note spans and repeated bars once and sorts the spans by row; each
 * call of scene() then finds the visible rows and bars and lets the write methods add their layers
 * from back to front. They share one Scene, which carries the layout, the writer and the range in
 * view. Positions come from the layout, and only the legend needs texts measured, because its
 * entries follow one another along a line.
 */
#include "picture/song_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/translation.h"
#include "song/player.h"

namespace chirpomat {
namespace {

constexpr std::int32_t kOctave = 12;
// Bar numbers closer than this run into each other.
constexpr double kBarNumberRoom = 30;
// A path of a whole song's outlines costs a drawing far more to stroke than its pieces.
constexpr std::uint32_t kOutlinesPerStroke = 256;

constexpr SceneColour kWhite{1, 1, 1};
constexpr SceneColour kOctaveLineGrey{0.82, 0.82, 0.82};
constexpr SceneColour kOctaveNameGrey{0.35, 0.35, 0.35};
constexpr SceneColour kBarLineGrey{0.62, 0.62, 0.62};
constexpr SceneColour kTextGrey{0.2, 0.2, 0.2};
constexpr SceneColour kRepeatNumberBlue{0.35, 0.42, 0.6};
constexpr SceneColour kOutline{0, 0, 0, 0.45};
constexpr SceneColour kCutShade{0.35, 0.35, 0.35, 0.5};
constexpr SceneColour kCutLine{0.1, 0.1, 0.1};
// A mark's white ring shows it on any voice's colour.
constexpr double kMarkRingWidth = 1.5;

// Counts rows from the first kept bar, as the layout does: kept bar 3 of 64 rows, row 5, gives 3 *
// 64 + 5 = 197. The bar is widened first so that the product is worked out in 64 bits.
std::int64_t rowOf(const NotePlace& place, std::int32_t rowsPerBar) {
    return std::int64_t{place.keptBar} * rowsPerBar + place.row;
}

// A span's box on whole pixels, at least one wide: a drawing fills and
// strokes such boxes without working out partial coverage, which keeps a long
// song's hundred thousand notes quick to draw.
struct PixelBox {
    double left, top, width, height;
};
// Rounds the two edges, not the width, so a span that ends at row 8 and one that starts there
// share the same x, with no gap or overlap from rounding. Edges at 10.2 and 10.4 both round to 10;
// the right one then becomes 11, which keeps the note visible.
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

// The one place the picture asks which shape marks a reason: the losses and
// the legend alike.
void markLoss(SceneWriter& write, SceneRole role, LossReason reason, double x, double y,
              double size) {
    if (markShapeOf(reason) == MarkShape::none) return;
    write.mark(role, markShapeOf(reason), sceneColour(kPictureLossColour), kMarkRingWidth, x, y,
               size);
}

// The layout gives no bar length here, so scene() adds rowsPerBar afterwards. yOfPitch is the top
// edge of a pitch, hence the extra semitone's height to reach the bottom of the lowest one.
SceneGeometry geometryOf(const PictureLayout& layout) {
    SceneGeometry geometry;
    geometry.width = layout.width();
    geometry.height = layout.height();
    geometry.notesLeft = layout.xOfRow(0);
    geometry.pixelsPerRow = layout.scale().pixelsPerRow;
    geometry.highestTop = layout.yOfPitch(layout.highPitch());
    geometry.pixelsPerSemitone = layout.scale().pixelsPerSemitone;
    geometry.lowPitch = layout.lowPitch();
    geometry.highPitch = layout.highPitch();
    geometry.rowCount = layout.rowCount();
    geometry.notesBottom = layout.yOfPitch(layout.lowPitch()) + layout.scale().pixelsPerSemitone;
    geometry.legendTop = layout.legendTop();
    return geometry;
}

}  // namespace

// Lives for one call of scene() only: it refers to the caller's layout and measure and must not
// outlast them.
struct SongPicture::Scene {
    const PictureLayout& layout;  // where everything goes
    const TextMeasure& measure;   // how wide the legend's names are
    SceneWriter write;            // adds to the scene
    std::int64_t firstRow = 0;    // the first row in view, less one
    std::int64_t endRow = 0;      // the row after the last in view, plus one
    std::int64_t firstBar = 0;    // the bar of firstRow
    std::int64_t endBar = 0;      // the bar after the last in view
};

// Must run after the spans are filled in and before visit(), which relies on both the order and
// the longest length. Spans that start on the same row come in no fixed order.
void SongPicture::SpanIndex::sortByFirst() {
    std::sort(spans.begin(), spans.end(),
              [](const PitchSpan& a, const PitchSpan& b) { return a.first < b.first; });
    longest = 0;
    for (const PitchSpan& span : spans) longest = std::max(longest, span.end - span.first);
}

// A span that started before the window may still sound in it, but none can have started more than
// `longest` rows earlier, so the search begins there. With a longest span of 16 and a window from
// row 100, it begins at row 84: a span of rows 84 to before 100 is passed over, while one from 90
// to before 101 is visited. The walk stops at the first span that starts at or after endRow.
template <typename Visit>
void SongPicture::SpanIndex::visit(std::int64_t firstRow, std::int64_t endRow, Visit visit) const {
    auto it = std::lower_bound(spans.begin(), spans.end(), firstRow - longest,
                               [](const PitchSpan& s, std::int64_t row) { return s.first < row; });
    for (; it != spans.end() && it->first < endRow; ++it) {
        if (it->end > firstRow) visit(*it);
    }
}

PictureColour SongPicture::voiceColour(int voice) { return pictureVoiceColour(voice); }

// Everything is worked out from the member content_, since the parameter has been moved from.
// content_ must stay declared ahead of repeatOf_, because members are initialised in the order of
// their declaration.
SongPicture::SongPicture(PictureContent content)
    : content_(std::move(content)), repeatOf_(repeatedBars(content_)) {
    voiceSpans_.spans = voiceSpans(content_);
    voiceSpans_.sortByFirst();
    askedSpans_.spans = askedSpans(content_);
    askedSpans_.sortByFirst();
}

PictureScene SongPicture::scene(const PictureLayout& layout, const PictureArea& area,
                                const TextMeasure& measure) const {
    PictureScene out;
    out.geometry = geometryOf(layout);
    out.geometry.rowsPerBar = content_.rowsPerBar;
    Scene scene{layout, measure, SceneWriter(out)};
    // At least 1, so that the divisions below hold even for content without a bar length.
    const std::int64_t rowsPerBar = std::max(content_.rowsPerBar, 1);
    // One row more on each side keeps notes whose rounded boxes reach into the area. An area from
    // row 10.4 to row 20.2 gives firstRow 9 and endRow 22, held within the song's rows.
    scene.firstRow =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::floor(layout.rowAtX(area.x))) - 1, 0);
    scene.endRow = std::min<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(layout.rowAtX(area.x + area.width))) + 1,
        layout.rowCount());
    scene.firstBar = scene.firstRow / rowsPerBar;
    // Rounds up, so a bar that is only partly in view counts: with 64 rows a bar, endRow 64 gives
    // 1 and endRow 65 gives 2.
    scene.endBar = (scene.endRow + rowsPerBar - 1) / rowsPerBar;
    // Room for about the notes in view, each a rectangle, so that a long
    // song's scene grows without copying itself over and over.
    const double share = layout.rowCount() > 0
                             ? static_cast<double>(scene.endRow - scene.firstRow) /
                                   static_cast<double>(layout.rowCount())
                             : 1.0;
    const auto voices = static_cast<std::size_t>(share * voiceSpans_.spans.size());
    const auto asked = static_cast<std::size_t>(share * askedSpans_.spans.size());
    // Voice notes are counted as one item each and outlines as one item per full stroke, but every
    // rectangle takes four numbers: 512 outlines add 2 items and 2048 numbers. The share assumes
    // notes spread evenly over the rows, so this is only an estimate.
    scene.write.reserve(voices + asked / kOutlinesPerStroke, 4 * (voices + asked));

    // The order is the stacking order. Notes cover the bar and octave lines, outlines lie over the
    // notes, loss marks over both, and the cut's shade dims all of these where it falls.
    writeBackground(scene);
    writeBarLines(scene);
    writeVoices(scene);
    writeOutlines(scene);
    writeLosses(scene);
    writeCut(scene);
    writeLegend(scene);
    return out;
}

// The shades of all repeated bars in view go into one rectangle item, above the page and beneath
// the octave lines. repeatOf_ needs an entry for each bar in view.
void SongPicture::writeBackground(Scene& scene) const {
    const PictureLayout& layout = scene.layout;
    scene.write.paint(SceneRole::background, sceneColour(kBackground));
    const double top = layout.yOfPitch(layout.highPitch());
    const double bottom = layout.yOfPitch(layout.lowPitch()) + layout.scale().pixelsPerSemitone;
    const std::int64_t rowsPerBar = content_.rowsPerBar;
    scene.write.startRects(SceneKind::fillRects, SceneRole::repeatShade, sceneColour(kRepeatShade));
    for (std::int64_t bar = scene.firstBar; bar < scene.endBar; ++bar) {
        if (repeatOf_[static_cast<std::size_t>(bar)] < 0) continue;
        const double left = layout.xOfRow(static_cast<double>(bar * rowsPerBar));
        const double right = layout.xOfRow(static_cast<double>((bar + 1) * rowsPerBar));
        scene.write.rect(left, top, right - left, bottom - top);
    }

    // Octave lines under every C, named on the left.
    const double left = layout.xOfRow(0);
    const double right = layout.xOfRow(static_cast<double>(layout.rowCount()));
    // Steps of twelve land on the Cs only if the layout's lowest pitch is itself a C; octaveName
    // relies on that too.
    for (std::int32_t pitch = layout.lowPitch(); pitch <= layout.highPitch(); pitch += kOctave) {
        // The half pixel puts the centre of the line in the middle of a pixel: an edge at 40.3
        // gives 39.5, and a stroke one wide then fills the row from 39 to 40 instead of half
        // covering two.
        const double y =
            std::round(layout.yOfPitch(pitch) + layout.scale().pixelsPerSemitone) - 0.5;
        scene.write.line(SceneRole::octaveLine, kOctaveLineGrey, 1, left, y, right, y);
        scene.write.text(SceneRole::octaveName, kOctaveNameGrey, 6, y - 1, octaveName(pitch));
    }
}

void SongPicture::writeBarLines(Scene& scene) const {
    const PictureLayout& layout = scene.layout;
    const double top = layout.yOfPitch(layout.highPitch());
    const double bottom = layout.yOfPitch(layout.lowPitch()) + layout.scale().pixelsPerSemitone;
    const double barWidth = layout.scale().pixelsPerRow * content_.rowsPerBar;
    // Every bar is lined; only every so many are numbered when bars are narrow.
    std::int64_t every = 1;
    // Takes the first step whose bars together are wide enough for a number. Bars 8 pixels wide
    // give 8, 16, then 32, so every fourth is numbered; if no step is wide enough, the last one
    // stays.
    for (const std::int64_t step : {1, 2, 4, 5, 10, 20, 50, 100, 200, 500, 1000}) {
        every = step;
        if (barWidth * static_cast<double>(step) >= kBarNumberRoom) break;
    }
    for (std::int64_t bar = scene.firstBar; bar <= scene.endBar && bar <= content_.bars; ++bar) {
        const double x =
            std::round(layout.xOfRow(static_cast<double>(bar * content_.rowsPerBar))) + 0.5;
        scene.write.line(SceneRole::barLine, kBarLineGrey, 1, x, top, x, bottom);
        // The line after the last bar closes the picture. No bar starts there, so it gets no
        // number and repeatOf_ is not asked.
        if (bar == content_.bars) break;
        const std::int64_t number = content_.firstBarNumber + bar;
        // Numbers are chosen by their own value, not by position on screen, so they stay put while
        // scrolling. The first bar is numbered regardless: starting at 9 with a step of 4 gives 9,
        // 12, 16.
        if (number % every != 0 && bar != 0) continue;
        scene.write.text(SceneRole::barNumber, kTextGrey, x + 2, 12, std::to_string(number));
        const std::int32_t earlier = repeatOf_[static_cast<std::size_t>(bar)];
        if (earlier >= 0 && barWidth >= kBarNumberRoom) {
            scene.write.text(SceneRole::repeatNumber, kRepeatNumberBlue, x + 2, 25,
                             numbered("=", content_.firstBarNumber + earlier));
        }
    }
}

void SongPicture::writeVoices(Scene& scene) const {
    // The colours are looked up once, before the walk. Spans come in row order with the voices
    // mixed, so each note has to choose its colour again.
    std::array<std::uint32_t, kVoiceCount> colours{};
    for (int voice = 0; voice < kVoiceCount; ++voice) {
        colours[static_cast<std::size_t>(voice)] =
            scene.write.colourIndex(sceneColour(voiceColour(voice)));
    }
    voiceSpans_.visit(scene.firstRow, scene.endRow, [&](const PitchSpan& span) {
        const PixelBox box = boxOf(scene.layout, span.first, span.end, span.pitch);
        scene.write.startRects(SceneKind::fillRects, SceneRole::voiceNote,
                               colours[static_cast<std::size_t>(span.voice) % colours.size()]);
        scene.write.rect(box.left, box.top, box.width, box.height);
    });
}

void SongPicture::writeOutlines(Scene& scene) const {
    scene.write.startRects(SceneKind::strokeRects, SceneRole::askedNote, kOutline, 1);
    askedSpans_.visit(scene.firstRow, scene.endRow, [&](const PitchSpan& span) {
        const PixelBox box = boxOf(scene.layout, span.first, span.end, span.pitch);
        // The inset by half a pixel keeps the stroke inside the note's box: a box from 10 to 15
        // gives a rectangle from 10.5 to 14.5, whose line covers exactly 10 to 15. A box one pixel
        // wide comes down to width 0, not below.
        scene.write.rect(box.left + 0.5, box.top + 0.5, std::max(box.width - 1, 0.0),
                         std::max(box.height - 1, 0.0));
        // A full item is closed by starting the next, so 600 outlines become strokes of 256, 256
        // and 88.
        if (scene.write.rectsInItem() == kOutlinesPerStroke) {
            scene.write.startRects(SceneKind::strokeRects, SceneRole::askedNote, kOutline, 1);
        }
    });
}

void SongPicture::writeLosses(Scene& scene) const {
    const PictureLayout& layout = scene.layout;
    const double pitchHeight = layout.scale().pixelsPerSemitone;
    // Marks grow with the pitch height but stay readable when zoomed out: a height of 3 gives 7, a
    // height of 10 gives 16.
    const double size = std::max(7.0, pitchHeight * 1.6);
    // The ring colour belongs to the whole scene, so it is set even when nothing was lost: the
    // legend's marks use it too.
    scene.write.ringMarksIn(kWhite);
    for (const LostNote& lost : content_.lost) {
        const std::int64_t row = rowOf(lost.place, content_.rowsPerBar);
        // A mark is often wider than its row and reaches into the area from outside. With rows 10
        // to before 20 in view, marks on rows 8 to 21 are kept.
        if (row < scene.firstRow - 2 || row >= scene.endRow + 2) continue;
        markLoss(scene.write, SceneRole::lostNote, lost.reason,
                 layout.xOfRow(static_cast<double>(row) + 0.5),
                 layout.yOfPitch(lost.pitch) + pitchHeight / 2, size);
    }
}

// Shades from the start of the cut bar to the last row. The top is 0, not the highest pitch, so
// the bar numbers are greyed as well.
void SongPicture::writeCut(Scene& scene) const {
    if (!content_.cut) return;
    const PictureLayout& layout = scene.layout;
    const double left = layout.xOfRow(
        static_cast<double>(std::int64_t{content_.cut->keptBar} * content_.rowsPerBar));
    const double right = layout.xOfRow(static_cast<double>(layout.rowCount()));
    const double top = 0;
    const double bottom = layout.yOfPitch(layout.lowPitch()) + layout.scale().pixelsPerSemitone;
    scene.write.startRects(SceneKind::fillRects, SceneRole::cut, kCutShade);
    scene.write.rect(left, top, std::max(right - left, 0.0), bottom - top);
    scene.write.line(SceneRole::cutLine, kCutLine, 2, left, top, left, bottom);
    scene.write.text(SceneRole::cutText, kWhite, left + 4, layout.yOfPitch(layout.highPitch()) + 12,
                     trFormat("cut here: {} bytes", {std::to_string(content_.cut->bytes)}));
}

// Lays entries out from left to right: x is where the next one starts and moves on by each text's
// measured width, since translated names differ in length. y is the baseline of the texts. The
// legend is written whole for any area; the clip in drawScene cuts off what lies outside.
void SongPicture::writeLegend(Scene& scene) const {
    SceneWriter& write = scene.write;
    const TextMeasure& measure = scene.measure;
    constexpr SceneRole legend = SceneRole::legend;
    const double top = scene.layout.legendTop();
    double x = 6;
    double y = top + 14;
    write.text(legend, kTextGrey, x, y, tr("voices"));
    x += 46;
    for (int voice = 0; voice < kVoiceCount; ++voice) {
        write.startRects(SceneKind::fillRects, legend, sceneColour(voiceColour(voice)));
        write.rect(x, y - 9, 10, 10);
        std::string number = std::to_string(voice + 1);
        // Measured before the text is moved into the scene, because `number` must not be read
        // after that.
        const double width = measure.width(number);
        write.text(legend, kTextGrey, x + 12, y, std::move(number));
        // The number starts 12 pixels in and the next entry 20 plus its width, which leaves a gap
        // of 8.
        x += 16 + width + 4;
    }

    x = 6;
    y = top + 36;
    write.startRects(SceneKind::strokeRects, legend, kOutline, 1);
    write.rect(x + 0.5, y - 8.5, 16, 8);
    const std::string asked = tr("asked");
    write.text(legend, kTextGrey, x + 20, y, asked);
    x += 20 + measure.width(asked) + 14;
    write.startRects(SceneKind::fillRects, legend, sceneColour(kRepeatShade));
    write.rect(x, y - 9, 16, 10);
    const std::string repeat = tr("repeat");
    write.text(legend, kTextGrey, x + 20, y, repeat);
    x += 20 + measure.width(repeat) + 14;
    for (const LossReason reason : kLossReasonsInReportOrder) {
        // markLoss would draw nothing for such a reason, but its name would still be written
        // without this check.
        if (markShapeOf(reason) == MarkShape::none) continue;
        markLoss(write, legend, reason, x + 5, y - 4, 9);
        const std::string name = tr(lossReasonRow(reason).name);
        write.text(legend, kTextGrey, x + 13, y, name);
        x += 13 + measure.width(name) + 14;
    }
}

}  // namespace chirpomat
