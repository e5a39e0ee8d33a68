#include "picture/mark_shape.h"

namespace chirpomat {

MarkShape markShapeOf(LossReason reason) {
    switch (reason) {
        case LossReason::noFreeVoice:
            return MarkShape::cross;
        case LossReason::takenOver:
            return MarkShape::square;
        case LossReason::belowVelocity:
            return MarkShape::downTriangle;
        case LossReason::outOfRange:
            return MarkShape::upTriangle;
        case LossReason::alreadySounding:
            return MarkShape::diamond;
        case LossReason::instrumentOff:
        case LossReason::afterCut:
            return MarkShape::disc;
    }
    return MarkShape::disc;
}

void traceMark(MarkShape shape, double cx, double cy, double size, MarkPen& pen) {
    const double h = size / 2;
    switch (shape) {
        case MarkShape::cross: {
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
        case MarkShape::downTriangle:
            pen.moveTo(cx - h, cy - h);
            pen.lineTo(cx + h, cy - h);
            pen.lineTo(cx, cy + h);
            pen.close();
            break;
        case MarkShape::upTriangle:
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
        case MarkShape::disc:
            pen.circle(cx, cy, h);
            break;
    }
}

}  // namespace chirpomat
