// The scene every drawing of a picture replays: which octave names it writes,
// where it marks the losses and the cut, and that each part lies where a
// viewer that keeps the axis and the legend in view expects it.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "picture/song_picture.h"

namespace chirpomat {
namespace {

// Song-wide rows in these tests are keptBar * kRowsPerBar + row. Two of the fixture's runs write
// the same length as a plain 8, so a change here has to be made there too.
constexpr std::int32_t kRowsPerBar = 8;

// Measures every character six pixels wide, as no font does exactly.
class EvenMeasure final : public TextMeasure {
public:
    double width(const std::string& text) const override {
        // size() counts bytes, so "C2" measures 12 pixels, while a UTF-8 letter outside ASCII
        // would count once for each of its bytes.
        return 6.0 * static_cast<double>(text.size());
    }
};

AskedNote askedAt(std::int32_t keptBar, std::int32_t row, std::int32_t pitch) {
    // keptBar counts from 0 and bar from 1. The release is placed in the same bar with no carry,
    // so row + 2 has to stay within it; the latest the fixture asks for is row 3, released at row
    // 5.
    return AskedNote{.struck = {.bar = keptBar + 1, .row = row, .keptBar = keptBar},
                     .released = {.bar = keptBar + 1, .row = row + 2, .keptBar = keptBar},
                     .held = false,
                     .pitch = pitch,
                     .channel = 1};
}

LostNote lostAt(std::int32_t keptBar, std::int32_t row, std::int32_t pitch, LossReason reason) {
    // The note is the pitch plus 24, in step with sampler pitch 12 being MIDI note 36.
    return LostNote{.place = {.bar = keptBar + 1, .row = row, .keptBar = keptBar},
                    .channel = 1,
                    .note = pitch + 24,
                    .instrument = 0,
                    .reason = reason,
                    .pitch = pitch};
}

// Six bars: voice 1 plays pitch 30 through bars 1, 3 and 5, voice 2 pitch 50
// in bar 2; the song asked for notes from pitch 14 to 61, and lost one note
// for each reason, a bar apart from the next.
PictureContent sixBars() {
    PictureContent content;
    // A run with neither period nor note is silence, so pattern 1 serves as the empty bar for both
    // voices. The run lengths of each pattern add up to one bar.
    content.song.patterns = {
        SongPattern{.id = 0, .bar = 0, .runs = {RowRun{.period = 300, .rows = 8, .note = 30}}},
        SongPattern{.id = 1, .bar = 1, .runs = {RowRun{.rows = kRowsPerBar}}},
        SongPattern{.id = 2, .bar = 1, .runs = {RowRun{.period = 100, .rows = 8, .note = 50}}},
    };
    content.song.orders[0] = {0, 1, 0, 1, 0, 1};
    content.song.orders[1] = {1, 2, 1, 1, 1, 1};
    content.rowsPerBar = kRowsPerBar;
    content.bars = 6;
    // Pitches 14 and 61 are the lowest and highest in the whole fixture, so they alone set the
    // pitch range that the octave test expects. Keep other pitches between them.
    content.asked = {askedAt(0, 0, 14), askedAt(2, 3, 61), askedAt(4, 1, 30)};
    for (int r = 0; r < kLossReasonCount; ++r) {
        // The modulo keeps the losses inside the song. For r = 6 it gives keptBar 0 again, but
        // pitch 44 keeps that loss apart from the one for r = 0, at pitch 20.
        content.lost.push_back(lostAt(r % content.bars, 3, 20 + 4 * r, static_cast<LossReason>(r)));
    }
    // keptBar 4 is the first bar left out, so the shade is expected from row 32 to row 48, the end
    // of the sixth bar.
    content.cut = PictureCut{.keptBar = 4, .bytes = 321};
    return content;
}

// The layout travels with the scene because the tests work out the expected places with the very
// layout that the scene was drawn by.
struct Drawn {
    PictureLayout layout;
    PictureScene scene;
};

// Draws at the scale used for files, with an area as large as the layout, so nothing is left out
// for being out of view.
Drawn wholeScene(const PictureContent& content) {
    const SongPicture picture(content);
    PictureLayout layout(picture.content(), PictureLayout::fileScale(picture.content()));
    PictureScene scene =
        picture.scene(layout, PictureArea{0, 0, layout.width(), layout.height()}, EvenMeasure());
    return {layout, std::move(scene)};
}

// Returns pointers into scene.items in scene order. They hold only while the scene lives and its
// items stay put, so never pass a temporary scene.
std::vector<const SceneItem*> itemsOf(const PictureScene& scene, SceneRole role) {
    std::vector<const SceneItem*> items;
    for (const SceneItem& item : scene.items) {
        if (item.role == role) items.push_back(&item);
    }
    return items;
}

std::vector<std::string> textsOf(const PictureScene& scene, SceneRole role) {
    std::vector<std::string> texts;
    // An item carries an index into scene.texts, not the text itself. The strings are copied out,
    // so this result may outlive the scene.
    for (const SceneItem* item : itemsOf(scene, role)) texts.push_back(scene.texts[item->text]);
    return texts;
}

TEST(PictureScene, NamesEachOctaveOnTheLineUnderItsC) {
    const Drawn drawn = wholeScene(sixBars());
    // Sampler pitch 12 is MIDI note 36, C2; 60 is MIDI 84, C6.
    ASSERT_EQ(drawn.layout.lowPitch(), 12);
    // The range widens to whole octaves: 14 lies in 12 to 23 and 61 in 60 to 71, which leaves the
    // five Cs at 12, 24, 36, 48 and 60.
    ASSERT_EQ(drawn.layout.highPitch(), 71);
    EXPECT_THAT(textsOf(drawn.scene, SceneRole::octaveName),
                ::testing::ElementsAre("C2", "C3", "C4", "C5", "C6"));
    const auto names = itemsOf(drawn.scene, SceneRole::octaveName);
    const auto lines = itemsOf(drawn.scene, SceneRole::octaveLine);
    // The loop below pairs lines and names by index, so a differing count has to stop the test
    // here.
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto line = drawn.scene.numbersOf(*lines[i]);
        const auto name = drawn.scene.numbersOf(*names[i]);
        const auto c = static_cast<std::int32_t>(12 + 12 * i);
        // yOfPitch gives the top of a pitch's band and y grows downwards, so one semitone further
        // is the band's lower edge. The half pixel of tolerance leaves room for a line moved to
        // the pixel grid.
        const double under = drawn.layout.yOfPitch(c) + drawn.layout.scale().pixelsPerSemitone;
        EXPECT_NEAR(line[1], under, 0.5) << "the line under C of pitch " << c;
        EXPECT_EQ(name[1], line[1] - 1) << "the name sits on its line";
    }
}

// Marks are compared with losses by index, so the scene has to emit them in the order of
// content.lost, with the shapeless ones skipped.
TEST(PictureScene, MarksEachLostNoteInTheMiddleOfItsRowAndPitchInItsReasonsShape) {
    const PictureContent content = sixBars();
    const Drawn drawn = wholeScene(content);
    const auto marks = itemsOf(drawn.scene, SceneRole::lostNote);
    // A note past the cut is only counted: the grey shows where it went.
    std::vector<LostNote> marked;
    for (const LostNote& lost : content.lost) {
        if (markShapeOf(lost.reason) != MarkShape::none) marked.push_back(lost);
    }
    // Without a loss that has no mark, the filter above would go untested.
    ASSERT_LT(marked.size(), content.lost.size()) << "the fixture loses a note past the cut";
    ASSERT_EQ(marks.size(), marked.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const LostNote& lost = marked[i];
        const auto n = drawn.scene.numbersOf(*marks[i]);
        // For the loss of r = 1, in keptBar 1 at row 3, this is row 11, and its mark is centred at
        // row 11.5.
        const double row = lost.place.keptBar * kRowsPerBar + lost.place.row;
        EXPECT_EQ(n[0], drawn.layout.xOfRow(row + 0.5)) << lossReasonName(lost.reason);
        EXPECT_EQ(n[1],
                  drawn.layout.yOfPitch(lost.pitch) + drawn.layout.scale().pixelsPerSemitone / 2)
            << lossReasonName(lost.reason);
        EXPECT_EQ(marks[i]->shape, markShapeOf(lost.reason)) << lossReasonName(lost.reason);
    }

    // The legend shows each reason's mark but the cut's, which the grey shows.
    std::vector<MarkShape> legendShapes;
    for (const SceneItem* item : itemsOf(drawn.scene, SceneRole::legend)) {
        // The legend role covers its texts as well as its marks, so the kind has to be checked
        // too.
        if (item->kind == SceneKind::mark) legendShapes.push_back(item->shape);
    }
    std::vector<MarkShape> reasonShapes;
    for (const LossReason reason : kLossReasonsInReportOrder) {
        if (markShapeOf(reason) != MarkShape::none) reasonShapes.push_back(markShapeOf(reason));
    }
    // Order counts here: the legend follows kLossReasonsInReportOrder, not the numeric order of
    // the reasons that the fixture uses.
    EXPECT_EQ(legendShapes, reasonShapes);
}

TEST(PictureScene, GreysFromTheCutToTheEndAndSaysTheBytes) {
    const Drawn drawn = wholeScene(sixBars());
    const auto cut = itemsOf(drawn.scene, SceneRole::cut);
    ASSERT_EQ(cut.size(), 1u);
    // The numbers are x, y, width and height, so the right edge is the first plus the third.
    const auto shade = drawn.scene.numbersOf(*cut[0]);
    EXPECT_EQ(shade[0], drawn.layout.xOfRow(4 * kRowsPerBar));
    EXPECT_EQ(shade[0] + shade[2], drawn.layout.xOfRow(6 * kRowsPerBar));
    EXPECT_THAT(textsOf(drawn.scene, SceneRole::cutText),
                ::testing::ElementsAre("cut here: 321 bytes"));

    PictureContent fitted = sixBars();
    // The losses stay as they were, the one past the cut included, so the shade and its text are
    // shown to depend on content.cut alone.
    fitted.cut.reset();
    const Drawn whole = wholeScene(fitted);
    EXPECT_TRUE(itemsOf(whole.scene, SceneRole::cut).empty());
    EXPECT_TRUE(itemsOf(whole.scene, SceneRole::cutText).empty());
}

// The left, top, right and bottom of what `item` covers; a text from its start.
std::array<double, 4> extentOf(const PictureScene& scene, const SceneItem& item,
                               const TextMeasure& measure) {
    const auto n = scene.numbersOf(item);
    switch (item.kind) {
        case SceneKind::fillRects:
        case SceneKind::strokeRects: {
            // The box starts inside out so that the first rectangle replaces all four sides. An
            // item without rectangles leaves it so, and then passes the pane checks below.
            std::array<double, 4> e{1e9, 1e9, -1e9, -1e9};
            // Adding to i, rather than subtracting from the unsigned size, keeps an empty list
            // from wrapping round to a huge bound.
            for (std::size_t i = 0; i + 3 < n.size(); i += 4) {
                e = {std::min(e[0], n[i]), std::min(e[1], n[i + 1]),
                     std::max(e[2], n[i] + n[i + 2]), std::max(e[3], n[i + 1] + n[i + 3])};
            }
            return e;
        }
        case SceneKind::line:
            // The end points may come in either order. The thickness of the line is not counted.
            return {std::min(n[0], n[2]), std::min(n[1], n[3]), std::max(n[0], n[2]),
                    std::max(n[1], n[3])};
        case SceneKind::text:
            // n[1] is the baseline: the text is taken to reach one font size above it, and
            // whatever hangs below is not counted.
            return {n[0], n[1] - kPictureFont.size, n[0] + measure.width(scene.texts[item.text]),
                    n[1]};
        case SceneKind::mark:
            // A mark is given by its centre and full size: centre 100 and size 8 cover 96 to 104.
            return {n[0] - n[2] / 2, n[1] - n[2] / 2, n[0] + n[2] / 2, n[1] + n[2] / 2};
        case SceneKind::paint:
            break;
    }
    return {0, 0, scene.geometry.width, scene.geometry.height};
}

// The page scrolls the notes under a pitch axis and a legend that stay in
// view: each pane must keep to its own part of the picture.
TEST(PictureScene, EachPaneKeepsToItsPart) {
    const Drawn drawn = wholeScene(sixBars());
    const SceneGeometry& g = drawn.scene.geometry;
    const EvenMeasure measure;
    for (const SceneItem& item : drawn.scene.items) {
        // A paint item covers the whole picture, all panes at once, so it has no single part to
        // keep to.
        if (item.kind == SceneKind::paint) continue;
        const auto [left, top, right, bottom] = extentOf(drawn.scene, item, measure);
        const auto role = static_cast<int>(item.role);
        // Notes may run out to the right, so only their left and bottom edges are bounded; the
        // axis is bounded on the right, where the notes begin.
        switch (paneOf(item.role)) {
            case ScenePane::notes:
                EXPECT_GE(left, g.notesLeft) << "role " << role;
                EXPECT_LE(bottom, g.legendTop) << "role " << role;
                break;
            case ScenePane::pitchAxis:
                EXPECT_LE(right, g.notesLeft) << "role " << role;
                EXPECT_LE(bottom, g.legendTop) << "role " << role;
                break;
            case ScenePane::legend:
                EXPECT_GE(top, g.legendTop) << "role " << role;
                EXPECT_LE(bottom, g.height) << "role " << role;
                break;
        }
    }
}

// A window draws only the part in view: that part's scene holds every note
// the whole scene has there, and hardly any beyond.
TEST(PictureScene, APartHoldsTheNotesInIt) {
    PictureContent content = sixBars();
    const SongPicture picture(content);
    const PictureLayout layout(content, PictureScale{});
    // The part is the third bar, rows 16 to 24. It holds a note of voice 1 and the asked note
    // struck at row 3 of that bar, so both roles checked below have something in it.
    const PictureArea part{layout.xOfRow(2 * kRowsPerBar), 0,
                           layout.xOfRow(3 * kRowsPerBar) - layout.xOfRow(2 * kRowsPerBar),
                           layout.height()};
    const EvenMeasure measure;
    const PictureScene whole =
        picture.scene(layout, PictureArea{0, 0, layout.width(), layout.height()}, measure);
    const PictureScene shown = picture.scene(layout, part, measure);
    const auto within = [&](const PictureScene& scene, SceneRole role, double margin) {
        std::vector<std::vector<double>> found;
        for (const SceneItem* item : itemsOf(scene, role)) {
            const auto n = scene.numbersOf(*item);
            for (std::size_t i = 0; i + 3 < n.size(); i += 4) {
                // A rectangle counts when it overlaps the part widened by the margin on both
                // sides, and merely touching the edge is enough.
                if (n[i] <= part.x + part.width + margin && n[i] + n[i + 2] >= part.x - margin) {
                    found.push_back({n[i], n[i + 1], n[i + 2], n[i + 3]});
                }
            }
        }
        return found;
    };
    const double row = layout.scale().pixelsPerRow;
    for (const SceneRole role : {SceneRole::voiceNote, SceneRole::askedNote}) {
        const auto inPart = within(whole, role, 0);
        // Any list is a superset of an empty one, so the next check would prove nothing without
        // this.
        ASSERT_FALSE(inPart.empty()) << static_cast<int>(role);
        EXPECT_THAT(within(shown, role, 0), ::testing::IsSupersetOf(inPart))
            << static_cast<int>(role);
        // The margin of 1e9 takes in everything the part's scene holds. Its equality with the
        // narrow margin means that no note lies wholly more than two rows outside the part.
        EXPECT_EQ(within(shown, role, 2 * row), within(shown, role, 1e9))
            << "nothing far outside the part, role " << static_cast<int>(role);
    }
}

}  // namespace
}  // namespace chirpomat
