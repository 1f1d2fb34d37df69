/*
 * Places children in three steps: settle the column and row counts, align the block of cells
 * actually used, then turn each child's index into a cell and an offset from the left and top.
 */
#include "platform/ui/GridLayout.h"

#include <algorithm>
#include <cmath>

namespace qb {

void GridLayout::apply() {
    auto kids = layoutChildren();
    int n = static_cast<int>(kids.size());
    if (n == 0) return;
    auto* rt = get<RectTransform>();
    if (!rt) return;
    Rect r = rt->rect();
    float padH = static_cast<float>(padding_.left + padding_.right);
    float padV = static_cast<float>(padding_.top + padding_.bottom);

    int cols = 1, rows = 1;
    if (constraint_ == GridConstraint::FixedColumnCount) {
        cols = constraintCount_;
        // Rounds up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
        rows = (n + cols - 1) / cols;
    } else if (constraint_ == GridConstraint::FixedRowCount) {
        rows = constraintCount_;
        cols = (n + rows - 1) / rows;
    } else {
        float stepX = cellSize_.x + spacing_.x, stepY = cellSize_.y + spacing_.y;
        // A row of cells has one gap fewer than cells, so one spacing is added before dividing:
        // width 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3. The 0.001 keeps float
        // rounding from losing a cell that fits exactly.
        cols = stepX > 0 ? std::max(1, static_cast<int>(std::floor((r.width - padH + spacing_.x + 0.001f) / stepX))) : 1;
        rows = stepY > 0 ? std::max(1, static_cast<int>(std::floor((r.height - padV + spacing_.y + 0.001f) / stepY))) : 1;
        // Only the count along the start axis comes from the fit; the other grows with the
        // children, past the rectangle if need be.
        if (startAxis_ == Axis::Horizontal) rows = (n + cols - 1) / cols;
        else cols = (n + rows - 1) / rows;
    }

    int perMain, actualX, actualY;
    if (startAxis_ == Axis::Horizontal) {
        perMain = cols;
        actualX = std::clamp(cols, 1, n);
        actualY = std::clamp(rows, 1, (n + perMain - 1) / perMain);
    } else {
        // Filling by columns can use fewer than a fixed column count: 4 children with 3 columns
        // give 2 rows, and 2 per column fill just 2 columns.
        perMain = rows;
        actualY = std::clamp(rows, 1, n);
        actualX = std::clamp(cols, 1, (n + perMain - 1) / perMain);
    }
    Vec2 required{static_cast<float>(actualX) * cellSize_.x + static_cast<float>(actualX - 1) * spacing_.x,
                  static_cast<float>(actualY) * cellSize_.y + static_cast<float>(actualY - 1) * spacing_.y};
    // The alignment value counts row by row in threes: 5 means row 1, column 2, which puts half
    // the spare height above and all the spare width on the left.
    int arow = static_cast<int>(childAlignment_) / 3, acol = static_cast<int>(childAlignment_) % 3;
    float startX = static_cast<float>(padding_.left) + (r.width - padH - required.x) * 0.5f * static_cast<float>(acol);
    float startY = static_cast<float>(padding_.top) + (r.height - padV - required.y) * 0.5f * static_cast<float>(arow);

    bool fromRight = startCorner_ == GridCorner::UpperRight || startCorner_ == GridCorner::LowerRight;
    bool fromBottom = startCorner_ == GridCorner::LowerLeft || startCorner_ == GridCorner::LowerRight;
    for (int i = 0; i < n; ++i) {
        int px, py;
        if (startAxis_ == Axis::Horizontal) {
            px = i % perMain;
            py = i / perMain;
        } else {
            px = i / perMain;
            py = i % perMain;
        }
        // Mirrors within the used columns, so a short last row starts at the right edge of the
        // block.
        if (fromRight) px = actualX - 1 - px;
        if (fromBottom) py = actualY - 1 - py;
        place(*kids[static_cast<std::size_t>(i)], startX + (cellSize_.x + spacing_.x) * static_cast<float>(px),
              startY + (cellSize_.y + spacing_.y) * static_cast<float>(py), cellSize_);
    }
}

}  // namespace qb
