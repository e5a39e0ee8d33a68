#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture_colours.h"
#include "picture/picture_content.h"
#include "picture/picture_layout.h"
#include "picture/picture_scene.h"
#include "picture/picture_spans.h"

namespace chirpomat {

// What one conversion made of a song, as a picture: the song's own notes as
// faint outlines, each voice's notes in its colour, lost notes marked,
// repeated bars shaded and the bars past the budget's cut greyed. Any part
// can be had at any scale, so that a window draws only what it shows.
class SongPicture {
public:
    explicit SongPicture(PictureContent content);

    // What the picture shows.
    const PictureContent& content() const { return content_; }
    // For each bar, the earlier bar whose patterns it repeats in every voice, or -1.
    const std::vector<std::int32_t>& repeatOf() const { return repeatOf_; }

    // The part `area` of the picture laid out by `layout`, as the steps that
    // draw it, its texts measured by `measure`. Steps wholly outside `area`
    // may be left out.
    PictureScene scene(const PictureLayout& layout, const PictureArea& area,
                       const TextMeasure& measure) const;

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
        // The spans that sound in rows `firstRow` to before `endRow`, in order.
        template <typename Visit>
        void visit(std::int64_t firstRow, std::int64_t endRow, Visit visit) const;
    };
    // The scene being written: the layout it follows and the rows and bars in view.
    struct Scene;

    void writeBackground(Scene& scene) const;
    void writeBarLines(Scene& scene) const;
    void writeVoices(Scene& scene) const;
    void writeOutlines(Scene& scene) const;
    void writeLosses(Scene& scene) const;
    void writeCut(Scene& scene) const;
    void writeLegend(Scene& scene) const;

    PictureContent content_;
    SpanIndex voiceSpans_;
    SpanIndex askedSpans_;
    std::vector<std::int32_t> repeatOf_;
};

}  // namespace chirpomat
