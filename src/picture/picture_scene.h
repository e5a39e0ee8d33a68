#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "picture/mark_shape.h"
#include "picture/picture_colours.h"

namespace chirpomat {

// A colour as a drawing takes it: fractions of full red, green and blue, and
// how opaque it is.
struct SceneColour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const SceneColour&, const SceneColour&) = default;
};

// `colour` as a drawing takes it.
constexpr SceneColour sceneColour(const PictureColour& colour, double alpha = 1) {
    return SceneColour{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, alpha};
}

// The font every text of the picture is measured and written in.
struct SceneFont {
    std::string_view family;  // as the drawing asks its font library for it
    double size = 0;          // in the picture's pixels
};
inline constexpr SceneFont kPictureFont{"DejaVu Sans", 10};

// What an item of the picture shows.
enum class SceneRole : std::uint8_t {
    background,    // the page under everything
    repeatShade,   // the shade of the bars that repeat an earlier one
    octaveLine,    // the line under each C
    octaveName,    // the C's name, left of the rows
    barLine,       // where a bar starts
    barNumber,     // the song's number of a bar, above it
    repeatNumber,  // "=N" under a bar's number: the earlier bar it repeats
    voiceNote,     // a stretch of a voice's note, in the voice's colour
    askedNote,     // the outline of a note the song asked for
    lostNote,      // the mark of a lost note
    cut,           // the grey over the bars past the budget's cut
    cutLine,       // the line where the cut is
    cutText,       // how many bytes the song holds at the cut
    legend,        // the key to the colours and marks, below everything else
};

// The parts of the picture a viewer may move apart: the notes scroll, while
// the pitch axis follows them only up and down and the legend stays put.
enum class ScenePane : std::uint8_t {
    notes,      // right of the axis and above the legend
    pitchAxis,  // left of SceneGeometry::notesLeft, above the legend
    legend,     // below SceneGeometry::legendTop
};

// The part of the picture an item of `role` lies in.
ScenePane paneOf(SceneRole role);

// How an item is drawn; its numbers follow from the kind.
enum class SceneKind : std::uint8_t {
    paint,        // covers everything with its colour; no numbers
    fillRects,    // fills rectangles as one shape: x, y, width and height each
    strokeRects,  // strokes the edges of rectangles as one shape: x, y, width and height each
    line,         // strokes a line: x1, y1, x2, y2
    text,         // writes its text from the left end of its baseline: x, y
    mark,         // a mark of its shape, ringed, then filled: centre x, y and size across
};

// One drawing step. Items are drawn in the scene's order.
struct SceneItem {
    SceneKind kind = SceneKind::paint;
    SceneRole role = SceneRole::background;
    MarkShape shape = MarkShape::none;  // for a mark, its shape
    std::uint32_t colour = 0;           // in the scene's colours: the fill, or a stroke's colour
    double lineWidth = 0;               // the width of a stroke, or of a mark's ring
    std::uint32_t first = 0;            // its first number in the scene's numbers
    std::uint32_t count = 0;            // how many numbers it has
    std::uint32_t text = 0;             // for a text, its index in the scene's texts
};

// Where a picture's rows and pitches lie, for a viewer to map its points
// back to them and to keep the axis and the legend in view.
struct SceneGeometry {
    double width = 0;              // the whole picture's width in pixels
    double height = 0;             // the whole picture's height in pixels
    double notesLeft = 0;          // the left edge of row 0; the pitch axis lies left of it
    double pixelsPerRow = 1;       // how far right each row lies from the one before
    double highestTop = 0;         // the top edge of the highest pitch's band
    double pixelsPerSemitone = 1;  // how far down each pitch lies from the one above
    std::int32_t lowPitch = 0;     // the lowest pitch there is room for
    std::int32_t highPitch = 0;    // the highest pitch there is room for
    std::int32_t rowsPerBar = 1;   // rows in every bar
    std::int64_t rowCount = 0;     // rows drawn
    double notesBottom = 0;        // the bottom edge of the lowest pitch's band
    double legendTop = 0;          // the legend lies from here to the bottom

    // The left edge of row `row`.
    double xOfRow(double row) const { return notesLeft + row * pixelsPerRow; }
};

// A picture as drawing steps in the picture's pixels, which every drawing of
// it replays: the files and the window with cairo, the web page on its canvas.
struct PictureScene {
    SceneGeometry geometry;            // where the rows and pitches lie
    std::vector<SceneColour> colours;  // every colour the items use, each once
    std::vector<SceneItem> items;      // the steps, in the order they are drawn
    std::vector<double> numbers;       // the items' numbers, one after another
    std::vector<std::string> texts;    // the text items' texts
    std::uint32_t markRing = 0;        // the colour every mark is ringed in

    // The numbers of `item`.
    std::span<const double> numbersOf(const SceneItem& item) const {
        return std::span(numbers).subspan(item.first, item.count);
    }
};

// How wide a drawing writes a text in the picture's font; each drawing
// measures with its own font library, so that its legend lines up.
class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    virtual double width(const std::string& text) const = 0;
};

// Adds items to a scene, each colour kept once.
class SceneWriter {
public:
    explicit SceneWriter(PictureScene& scene);

    // Makes room for `items` more items holding `numbers` more numbers.
    void reserve(std::size_t items, std::size_t numbers);
    // The index of `colour` among the scene's colours, added if new.
    std::uint32_t colourIndex(const SceneColour& colour);

    void paint(SceneRole role, const SceneColour& colour);
    // Starts an item of `kind` that rect() adds rectangles to, in `colour`,
    // or in colour number `colour` of the scene.
    void startRects(SceneKind kind, SceneRole role, const SceneColour& colour,
                    double lineWidth = 0);
    void startRects(SceneKind kind, SceneRole role, std::uint32_t colour, double lineWidth = 0);
    void rect(double x, double y, double width, double height);
    // How many rectangles the last item started holds.
    std::uint32_t rectsInItem() const { return scene_.items.back().count / 4; }
    void line(SceneRole role, const SceneColour& colour, double width, double x1, double y1,
              double x2, double y2);
    void text(SceneRole role, const SceneColour& colour, double x, double y, std::string text);
    // Every mark is ringed in `colour`.
    void ringMarksIn(const SceneColour& colour);
    void mark(SceneRole role, MarkShape shape, const SceneColour& fill, double ringWidth, double x,
              double y, double size);

private:
    void start(SceneKind kind, SceneRole role, std::uint32_t colour, double lineWidth);

    PictureScene& scene_;
};

}  // namespace chirpomat
