#pragma once

#include <cairo.h>

#include <string>

#include "picture/picture_scene.h"
#include "picture/song_picture.h"

namespace chirpomat {

// Measures texts as cairo writes them on `cr` in the picture's font.
class CairoTextMeasure final : public TextMeasure {
public:
    explicit CairoTextMeasure(cairo_t* cr);
    ~CairoTextMeasure() override;
    CairoTextMeasure(const CairoTextMeasure&) = delete;
    CairoTextMeasure& operator=(const CairoTextMeasure&) = delete;

    double width(const std::string& text) const override;

private:
    cairo_t* cr_;
};

// Replays `scene` onto `cr`, whose user space is the picture's pixels,
// touching nothing outside `area`.
void drawScene(cairo_t* cr, const PictureScene& scene, const PictureArea& area);

// Draws the part `area` of `picture` laid out by `layout` onto `cr`, as drawScene does.
void drawPicture(cairo_t* cr, const SongPicture& picture, const PictureLayout& layout,
                 const PictureArea& area);

}  // namespace chirpomat
