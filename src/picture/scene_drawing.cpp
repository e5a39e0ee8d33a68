/*
 * Replays a finished picture scene through cairo, item by item in the scene's own order, so that
 * later items cover earlier ones. Each item takes its coordinates from the scene's shared numbers
 * and its colour from the scene's table. A text measure lends the same font to the step that lays
 * the scene out, which keeps measured widths in line with the texts drawn later.
 */
#include "picture/scene_drawing.h"

#include <numbers>

namespace chirpomat {
namespace {

void setColour(cairo_t* cr, const SceneColour& colour) {
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
}

void selectFont(cairo_t* cr) {
    const std::string family(kPictureFont.family);
    cairo_select_font_face(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kPictureFont.size);
}

// Only adds outlines to cairo's current path. Nothing shows until drawItem strokes and fills what
// the pen has traced.
class CairoMarkPen final : public MarkPen {
public:
    explicit CairoMarkPen(cairo_t* cr) : cr_(cr) {}
    void moveTo(double x, double y) override { cairo_move_to(cr_, x, y); }
    void lineTo(double x, double y) override { cairo_line_to(cr_, x, y); }
    void close() override { cairo_close_path(cr_); }
    void rectangle(double x, double y, double width, double height) override {
        cairo_rectangle(cr_, x, y, width, height);
    }
    void circle(double x, double y, double radius) override {
        // A text drawn earlier leaves a current point behind, and cairo_arc would join it to the
        // circle with a straight line. The new sub-path prevents that.
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, x, y, radius, 0, 2 * std::numbers::pi);
    }

private:
    cairo_t* cr_;
};

void drawItem(cairo_t* cr, const PictureScene& scene, const SceneItem& item) {
    const std::span<const double> n = scene.numbersOf(item);
    setColour(cr, scene.colours[item.colour]);
    switch (item.kind) {
        case SceneKind::paint:
            cairo_paint(cr);
            break;
        case SceneKind::fillRects:
        case SceneKind::strokeRects:
            // Every four numbers are one rectangle, so eight numbers give i = 0 and 4; an
            // incomplete group at the end is left out. All go into one path, painted by a single
            // fill or stroke.
            for (std::size_t i = 0; i + 3 < n.size(); i += 4) {
                cairo_rectangle(cr, n[i], n[i + 1], n[i + 2], n[i + 3]);
            }
            if (item.kind == SceneKind::fillRects) {
                cairo_fill(cr);
            } else {
                cairo_set_line_width(cr, item.lineWidth);
                cairo_stroke(cr);
            }
            break;
        case SceneKind::line:
            cairo_set_line_width(cr, item.lineWidth);
            cairo_move_to(cr, n[0], n[1]);
            cairo_line_to(cr, n[2], n[3]);
            cairo_stroke(cr);
            break;
        case SceneKind::text:
            cairo_move_to(cr, n[0], n[1]);
            cairo_show_text(cr, scene.texts[item.text].c_str());
            break;
        case SceneKind::mark: {
            CairoMarkPen pen(cr);
            traceMark(item.shape, n[0], n[1], n[2], pen);
            setColour(cr, scene.colours[scene.markRing]);
            cairo_set_line_width(cr, item.lineWidth);
            // The stroke keeps the path for the fill after it. The fill then covers the inner half
            // of the ring, so a width of 1.5 leaves about 0.75 showing outside the mark.
            cairo_stroke_preserve(cr);
            setColour(cr, scene.colours[item.colour]);
            cairo_fill(cr);
            break;
        }
    }
}

}  // namespace

// Saves cairo's state here and restores it in the destructor, so the caller's font comes back. The
// two must nest properly with any other save and restore on the same context.
CairoTextMeasure::CairoTextMeasure(cairo_t* cr) : cr_(cr) {
    cairo_save(cr_);
    selectFont(cr_);
}

CairoTextMeasure::~CairoTextMeasure() { cairo_restore(cr_); }

double CairoTextMeasure::width(const std::string& text) const {
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    // The advance, unlike the inked width, includes the space around the letters, so it tells
    // where following content can start.
    return extents.x_advance;
}

void drawScene(cairo_t* cr, const PictureScene& scene, const PictureArea& area) {
    cairo_save(cr);
    // The clip also bounds a paint item, which has no size of its own. The restore at the end
    // lifts it again.
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_clip(cr);
    selectFont(cr);
    for (const SceneItem& item : scene.items) drawItem(cr, scene, item);
    cairo_restore(cr);
}

void drawPicture(cairo_t* cr, const SongPicture& picture, const PictureLayout& layout,
                 const PictureArea& area) {
    // The lambda ends the measure's life, and so restores the font state, before drawing starts.
    const PictureScene scene = [&] {
        const CairoTextMeasure measure(cr);
        return picture.scene(layout, area, measure);
    }();
    drawScene(cr, scene, area);
}

}  // namespace chirpomat
