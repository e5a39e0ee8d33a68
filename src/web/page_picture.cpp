// The picture's scene handed to the page: the page replays it and decides
// nothing about what goes where.
#include "page_picture.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "picture/mark_shape.h"
#include "picture/picture_scene.h"

namespace chirpomat::web {
namespace {

using emscripten::val;

// Copies `values` into a new JavaScript typed array. The memory view only points into the module's
// heap, and building a typed array from a view copies its elements, so the result stays good after
// the vector is gone or the heap has grown. `type` should match T, as "Int32Array" does for
// std::int32_t: another type would convert the values one by one, and a fraction would be lost in
// an integer array.
template <typename T>
val typedArray(const char* type, const std::vector<T>& values) {
    return val::global(type).new_(emscripten::typed_memory_view(values.size(), values.data()));
}

// Builds an ordinary JavaScript array by pushing item after item. It serves the texts, which a
// typed array cannot hold, and the short outline steps. Each push is a call out of the module, so
// the long number lists go through typedArray instead. An empty vector gives an empty array.
template <typename T>
val arrayOf(const std::vector<T>& items) {
    val array = val::array();
    for (const T& item : items) array.call<void>("push", val(item));
    return array;
}

// A JavaScript object naming each of `values`, so that the page reads the
// scene's numbers by name.
template <typename Enum>
val namesOf(std::initializer_list<std::pair<const char*, Enum>> values) {
    val names = val::object();
    // The cast gives the same number that the item arrays and outline steps hold for this value,
    // so the page can compare the two directly.
    for (const auto& [name, value] : values) names.set(name, static_cast<int>(value));
    return names;
}

// Measures with the page's function `measure(text, family, size)`, which
// writes on the page's canvas.
class PageTextMeasure final : public TextMeasure {
public:
    // Keeps its own handle to the page's function, so the function cannot be collected while the
    // measure exists.
    explicit PageTextMeasure(val measure) : measure_(std::move(measure)) {}
    double width(const std::string& text) const override {
        // The family is passed as a std::string, which embind turns into a JavaScript string. The
        // font is the one pictureScene also hands to the page, so the widths measured here fit the
        // text drawn there. The page's function must return a number.
        return measure_(text, std::string(kPictureFont.family), kPictureFont.size).as<double>();
    }

private:
    val measure_;
};

// The steps of a mark's outline, as the page's arrays name them.
enum class OutlineStep { moveTo, lineTo, close, rectangle, circle };

// Records a mark's outline as [step, numbers...] arrays.
class RecordingMarkPen final : public MarkPen {
public:
    // Filled in the order traceMark calls the pen, which is the order the page has to replay. A
    // pen holds one outline, so markOutlines makes a new one for each shape.
    val steps = val::array();

    void moveTo(double x, double y) override { add(OutlineStep::moveTo, {x, y}); }
    void lineTo(double x, double y) override { add(OutlineStep::lineTo, {x, y}); }
    void close() override { add(OutlineStep::close); }
    void rectangle(double x, double y, double width, double height) override {
        add(OutlineStep::rectangle, {x, y, width, height});
    }
    void circle(double x, double y, double radius) override {
        add(OutlineStep::circle, {x, y, radius});
    }

private:
    // The step's number comes first and its coordinates after it, all as doubles, because one
    // array holds both. A line to (1, -1) becomes [1, 1, -1], and close, which has no coordinates,
    // becomes [2]. The first number tells the page how many follow.
    void add(OutlineStep step, std::initializer_list<double> numbers = {}) {
        std::vector<double> entry{static_cast<double>(step)};
        entry.insert(entry.end(), numbers);
        steps.call<void>("push", arrayOf(entry));
    }
};

// Each mark shape's outline around (0, 0) at size 2, by shape id, which the
// page scales by half of each mark's size.
val markOutlines() {
    // The loop starts at 0 and pushes one outline for each id, even for a shape that draws
    // nothing, so the position in this array is the shape's id.
    val outlines = val::array();
    for (int shape = 0; shape < kMarkShapeCount; ++shape) {
        RecordingMarkPen pen;
        // At size 2 half the size is 1, so the page's factor is simply half the mark's size: a
        // mark of size 10 is drawn with these coordinates times 5.
        traceMark(static_cast<MarkShape>(shape), 0, 0, 2, pen);
        outlines.call<void>("push", pen.steps);
    }
    return outlines;
}

}  // namespace

val pictureScene(const SongPicture& picture, const val& measure) {
    // The layout comes first because the scene's area takes its width and height from it. With the
    // area's corner at (0, 0), the scene's coordinates are already those of the whole picture.
    const PictureLayout layout(picture.content(), PictureLayout::fileScale(picture.content()));
    const PictureScene scene = picture.scene(
        layout, PictureArea{0, 0, layout.width(), layout.height()}, PageTextMeasure(measure));
    val out = val::object();
    const SceneGeometry& g = scene.geometry;
    val geometry = val::object();
    geometry.set("width", g.width);
    geometry.set("height", g.height);
    geometry.set("notesLeft", g.notesLeft);
    geometry.set("pixelsPerRow", g.pixelsPerRow);
    geometry.set("highestTop", g.highestTop);
    geometry.set("pixelsPerSemitone", g.pixelsPerSemitone);
    geometry.set("lowPitch", g.lowPitch);
    geometry.set("highPitch", g.highPitch);
    geometry.set("rowsPerBar", g.rowsPerBar);
    // Handed over as a double so that the page gets a plain number and can do arithmetic with it
    // beside the other measures.
    geometry.set("rowCount", static_cast<double>(g.rowCount));
    geometry.set("notesBottom", g.notesBottom);
    geometry.set("legendTop", g.legendTop);
    out.set("geometry", geometry);
    val font = val::object();
    font.set("family", std::string(kPictureFont.family));
    font.set("size", kPictureFont.size);
    out.set("font", font);

    // Four numbers for each colour in the order red, green, blue, alpha, so colour n starts at 4 *
    // n: colour 3 is at 12 to 15. An item's colour is the number n, not the place in this array.
    std::vector<double> colours;
    for (const SceneColour& c : scene.colours) {
        colours.insert(colours.end(), {c.red, c.green, c.blue, c.alpha});
    }
    out.set("colours", typedArray("Float64Array", colours));
    // One array for each field of the items, the n-th entry of each for the n-th item.
    std::vector<std::int32_t> kinds, panes, roles, colourOf, firsts, counts, extras;
    std::vector<double> lineWidths;
    for (const SceneItem& item : scene.items) {
        kinds.push_back(static_cast<std::int32_t>(item.kind));
        // The pane follows from the role and is worked out here, so the page needs no table of its
        // own for it.
        panes.push_back(static_cast<std::int32_t>(paneOf(item.role)));
        roles.push_back(static_cast<std::int32_t>(item.role));
        colourOf.push_back(static_cast<std::int32_t>(item.colour));
        firsts.push_back(static_cast<std::int32_t>(item.first));
        counts.push_back(static_cast<std::int32_t>(item.count));
        // A mark's shape, a text's index: the one each kind has.
        extras.push_back(static_cast<std::int32_t>(
            item.kind == SceneKind::mark ? static_cast<std::uint32_t>(item.shape) : item.text));
        lineWidths.push_back(item.lineWidth);
    }
    val items = val::object();
    // The arrays below all have this many entries, since the loop above pushes once to each for
    // every item. A new field needs its push inside that loop to stay in step.
    items.set("length", static_cast<double>(scene.items.size()));
    items.set("kind", typedArray("Int32Array", kinds));
    items.set("pane", typedArray("Int32Array", panes));
    items.set("role", typedArray("Int32Array", roles));
    items.set("colour", typedArray("Int32Array", colourOf));
    items.set("first", typedArray("Int32Array", firsts));
    items.set("count", typedArray("Int32Array", counts));
    items.set("shapeOrText", typedArray("Int32Array", extras));
    items.set("lineWidth", typedArray("Float64Array", lineWidths));
    out.set("items", items);
    out.set("numbers", typedArray("Float64Array", scene.numbers));
    // The texts keep the scene's order, because a text item refers to its text by position.
    out.set("texts", arrayOf(scene.texts));
    out.set("markRing", scene.markRing);
    // A mark item's shapeOrText is the index into this array.
    out.set("markOutlines", markOutlines());

    // These lists are written by hand beside the enums. A value added to an enum but not here
    // still reaches the page as a number, but has no name there to be compared with.
    out.set("kinds", namesOf<SceneKind>({{"paint", SceneKind::paint},
                                         {"fillRects", SceneKind::fillRects},
                                         {"strokeRects", SceneKind::strokeRects},
                                         {"line", SceneKind::line},
                                         {"text", SceneKind::text},
                                         {"mark", SceneKind::mark}}));
    out.set("panes", namesOf<ScenePane>({{"notes", ScenePane::notes},
                                         {"pitchAxis", ScenePane::pitchAxis},
                                         {"legend", ScenePane::legend}}));
    out.set("roles", namesOf<SceneRole>({{"background", SceneRole::background},
                                         {"repeatShade", SceneRole::repeatShade},
                                         {"octaveLine", SceneRole::octaveLine},
                                         {"octaveName", SceneRole::octaveName},
                                         {"barLine", SceneRole::barLine},
                                         {"barNumber", SceneRole::barNumber},
                                         {"repeatNumber", SceneRole::repeatNumber},
                                         {"voiceNote", SceneRole::voiceNote},
                                         {"askedNote", SceneRole::askedNote},
                                         {"lostNote", SceneRole::lostNote},
                                         {"cut", SceneRole::cut},
                                         {"cutLine", SceneRole::cutLine},
                                         {"cutText", SceneRole::cutText},
                                         {"legend", SceneRole::legend}}));
    // The names for the first number of each outline entry. The values come from OutlineStep
    // itself, so reordering that enum changes the entries and the names together.
    out.set("steps", namesOf<OutlineStep>({{"moveTo", OutlineStep::moveTo},
                                           {"lineTo", OutlineStep::lineTo},
                                           {"close", OutlineStep::close},
                                           {"rectangle", OutlineStep::rectangle},
                                           {"circle", OutlineStep::circle}}));
    return out;
}

}  // namespace chirpomat::web
