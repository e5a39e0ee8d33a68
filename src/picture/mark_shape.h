#pragma once

#include <cstdint>

#include "state/loss_reasons.h"

namespace chirpomat {

// How many shapes there are, ids 0 to kMarkShapeCount - 1 (MarkShape, in
// the loss reasons' table).
inline constexpr int kMarkShapeCount = static_cast<int>(MarkShape::circle) + 1;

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
