#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "picture/picture_colours.h"
#include "picture/picture_content.h"
#include "picture/picture_layout.h"
#include "picture/picture_spans.h"

namespace chirpomat {

// What one conversion made of a song, drawn: the song's own notes as faint
// outlines, each voice's notes in its colour, lost notes marked, repeated bars
// shaded and the bars past the budget's cut greyed. Any part can be drawn at
// any scale, so that a window draws only what it shows.
class SongPicture {
public:
    explicit SongPicture(PictureContent content);

    // What the picture shows.
    const PictureContent& content() const { return content_; }
    // For each bar, the earlier bar whose patterns it repeats in every voice, or -1.
    const std::vector<std::int32_t>& repeatOf() const { return repeatOf_; }

    // Draws the part `area` of the picture laid out by `layout` onto `cr`,
    // whose user space is the picture's pixels. Nothing outside `area` is
    // touched.
    void draw(cairo_t* cr, const PictureLayout& layout, const PictureArea& area) const;

    // The page the picture lies on.
    static constexpr PictureColour kBackground = kPictureBackground;
    // The shade of a bar that repeats an earlier one.
    static constexpr PictureColour kRepeatShade = kPictureRepeatShade;
    // Every lost note's mark; the reason gives its shape.
    static constexpr PictureColour kLossColour = kPictureLossColour;
    // The colour voice `voice` (from 0) is drawn in.
    static PictureColour voiceColour(int voice);

private:
    // Spans sorted by their first row, and the longest, so that a window of
    // rows finds its spans by a search.
    struct SpanIndex {
        std::vector<PitchSpan> spans;
        std::int64_t longest = 0;
        void sortByFirst();
    };

    void drawBackground(cairo_t* cr, const PictureLayout& layout, std::int64_t firstBar,
                        std::int64_t endBar) const;
    void drawBarLines(cairo_t* cr, const PictureLayout& layout, std::int64_t firstBar,
                      std::int64_t endBar) const;
    void drawVoices(cairo_t* cr, const PictureLayout& layout, std::int64_t firstRow,
                    std::int64_t endRow) const;
    void drawOutlines(cairo_t* cr, const PictureLayout& layout, std::int64_t firstRow,
                      std::int64_t endRow) const;
    void drawLosses(cairo_t* cr, const PictureLayout& layout, std::int64_t firstRow,
                    std::int64_t endRow) const;
    void drawCut(cairo_t* cr, const PictureLayout& layout) const;
    void drawLegend(cairo_t* cr, const PictureLayout& layout) const;

    PictureContent content_;
    SpanIndex voiceSpans_;
    SpanIndex askedSpans_;
    std::vector<std::int32_t> repeatOf_;
};

}  // namespace chirpomat
