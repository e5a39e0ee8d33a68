/*
 * Appends drawing steps to a scene held as flat arrays. Each item records where its numbers begin
 * and how many it has, and refers to colours and texts by index. Every item goes through the same
 * private start step, after which its numbers are pushed at the end of the shared array. That
 * layout makes call order matter, since rectangles join whichever item was started last.
 */
#include "picture/picture_scene.h"

#include <algorithm>
#include <utility>

namespace chirpomat {

ScenePane paneOf(SceneRole role) {
    switch (role) {
        case SceneRole::octaveName:
            return ScenePane::pitchAxis;
        case SceneRole::legend:
            return ScenePane::legend;
        default:
            return ScenePane::notes;
    }
}

SceneWriter::SceneWriter(PictureScene& scene) : scene_(scene) {}

std::uint32_t SceneWriter::colourIndex(const SceneColour& colour) {
    // A picture has a few dozen colours; the voices' notes, by far the most
    // items, look theirs up once.
    const auto& colours = scene_.colours;
    // The search runs from the newest colour back, and i-- > 0 lets the unsigned index stop after
    // 0. Alpha is part of the comparison, so one hue at two opacities takes two entries.
    for (std::size_t i = colours.size(); i-- > 0;) {
        if (colours[i] == colour) return static_cast<std::uint32_t>(i);
    }
    scene_.colours.push_back(colour);
    return static_cast<std::uint32_t>(colours.size() - 1);
}

void SceneWriter::reserve(std::size_t items, std::size_t numbers) {
    // The arguments count additions, while the vectors' reserve takes a total, hence the current
    // size is added.
    scene_.items.reserve(scene_.items.size() + items);
    scene_.numbers.reserve(scene_.numbers.size() + numbers);
}

void SceneWriter::start(SceneKind kind, SceneRole role, std::uint32_t colour, double lineWidth) {
    SceneItem item;
    item.kind = kind;
    item.role = role;
    item.colour = colour;
    item.lineWidth = lineWidth;
    // The item's numbers must follow from here without a gap, so they have to be appended before
    // another item starts.
    item.first = static_cast<std::uint32_t>(scene_.numbers.size());
    scene_.items.push_back(item);
}

void SceneWriter::paint(SceneRole role, const SceneColour& colour) {
    start(SceneKind::paint, role, colourIndex(colour), 0);
}

void SceneWriter::startRects(SceneKind kind, SceneRole role, const SceneColour& colour,
                             double lineWidth) {
    start(kind, role, colourIndex(colour), lineWidth);
}

void SceneWriter::startRects(SceneKind kind, SceneRole role, std::uint32_t colour,
                             double lineWidth) {
    start(kind, role, colour, lineWidth);
}

void SceneWriter::rect(double x, double y, double width, double height) {
    scene_.numbers.insert(scene_.numbers.end(), {x, y, width, height});
    // Each rectangle adds four numbers, so three rectangles give a count of 12, which
    // rectsInItem() divides back to 3. An item must already have been started, as back() needs a
    // non-empty vector.
    scene_.items.back().count += 4;
}

void SceneWriter::line(SceneRole role, const SceneColour& colour, double width, double x1,
                       double y1, double x2, double y2) {
    start(SceneKind::line, role, colourIndex(colour), width);
    scene_.numbers.insert(scene_.numbers.end(), {x1, y1, x2, y2});
    scene_.items.back().count = 4;
}

void SceneWriter::text(SceneRole role, const SceneColour& colour, double x, double y,
                       std::string text) {
    start(SceneKind::text, role, colourIndex(colour), 0);
    scene_.numbers.insert(scene_.numbers.end(), {x, y});
    scene_.items.back().count = 2;
    // The index is taken before the push, so it is the place the new text will get.
    scene_.items.back().text = static_cast<std::uint32_t>(scene_.texts.size());
    scene_.texts.push_back(std::move(text));
}

// The ring colour belongs to the scene and not to a mark, so the last call also decides for marks
// added earlier.
void SceneWriter::ringMarksIn(const SceneColour& colour) { scene_.markRing = colourIndex(colour); }

void SceneWriter::mark(SceneRole role, MarkShape shape, const SceneColour& fill, double ringWidth,
                       double x, double y, double size) {
    // For a mark, the line width slot carries the ring's width and the colour slot the fill.
    start(SceneKind::mark, role, colourIndex(fill), ringWidth);
    scene_.items.back().shape = shape;
    scene_.numbers.insert(scene_.numbers.end(), {x, y, size});
    scene_.items.back().count = 3;
}

}  // namespace chirpomat
