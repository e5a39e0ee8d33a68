/*
 * Turns a mark shape into pen calls, taking coordinates from its centre and half its size. The
 * polygons start with one move, run through lines and end with a close, so a pen gets a closed
 * outline. The square and circle each take a single call, and the empty shape leaves the pen
 * untouched.
 */
#include "picture/mark_shape.h"

namespace chirpomat {

void traceMark(MarkShape shape, double cx, double cy, double size, MarkPen& pen) {
    const double h = size / 2;
    switch (shape) {
        case MarkShape::none:
            break;
        case MarkShape::cross: {
            // Half the width of an arm's blunt end, measured along each axis. With size 10, h is 5
            // and w is 2: the outline starts at (-5, -3) from the centre, cuts the corner to (-3,
            // -5) and dips to the notch at (0, -2).
            const double w = h / 2.5;
            pen.moveTo(cx - h, cy - h + w);
            pen.lineTo(cx - h + w, cy - h);
            pen.lineTo(cx, cy - w);
            pen.lineTo(cx + h - w, cy - h);
            pen.lineTo(cx + h, cy - h + w);
            pen.lineTo(cx + w, cy);
            pen.lineTo(cx + h, cy + h - w);
            pen.lineTo(cx + h - w, cy + h);
            pen.lineTo(cx, cy + w);
            pen.lineTo(cx - h + w, cy + h);
            pen.lineTo(cx - h, cy + h - w);
            pen.lineTo(cx - w, cy);
            pen.close();
            break;
        }
        case MarkShape::square:
            pen.rectangle(cx - h, cy - h, size, size);
            break;
        case MarkShape::triangleDown:
            pen.moveTo(cx - h, cy - h);
            pen.lineTo(cx + h, cy - h);
            // The picture's y grows downwards, so adding h puts the tip below the centre.
            pen.lineTo(cx, cy + h);
            pen.close();
            break;
        case MarkShape::triangleUp:
            pen.moveTo(cx - h, cy + h);
            pen.lineTo(cx + h, cy + h);
            pen.lineTo(cx, cy - h);
            pen.close();
            break;
        case MarkShape::diamond:
            pen.moveTo(cx, cy - h);
            pen.lineTo(cx + h, cy);
            pen.lineTo(cx, cy + h);
            pen.lineTo(cx - h, cy);
            pen.close();
            break;
        case MarkShape::circle:
            pen.circle(cx, cy, h);
            break;
    }
}

}  // namespace chirpomat
