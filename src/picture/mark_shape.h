#pragma once

#include <cstdint>

#include "state/loss_record.h"

namespace chirpomat {

// The shapes a lost note's mark takes, one for each reason a reader tells apart.
enum class MarkShape : std::uint8_t {
    cross,         // no voice was free
    square,        // a later note took the voice over
    downTriangle,  // too soft for the voice line
    upTriangle,    // out of the player's range
    diamond,       // already sounding on its channel
    disc,          // its instrument was off, or it came after the cut
};
inline constexpr int kMarkShapeCount = 6;

// The shape of the mark of a note lost for `reason`.
MarkShape markShapeOf(LossReason reason);

// Where a mark's outline goes, step by step; each drawing follows it with
// its own pen.
class MarkPen {
public:
    virtual ~MarkPen() = default;
    virtual void moveTo(double x, double y) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void close() = 0;
    virtual void rectangle(double x, double y, double width, double height) = 0;
    virtual void circle(double x, double y, double radius) = 0;
};

// Draws the outline of a mark of `shape`, `size` across and centred on
// (`x`, `y`), with `pen`.
void traceMark(MarkShape shape, double x, double y, double size, MarkPen& pen);

}  // namespace chirpomat
