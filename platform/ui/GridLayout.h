#pragma once
// A grid of equal cells: filled from a start corner along a start axis, with a fixed column or
// row count or as many as fit, the block of cells aligned in the padded rectangle.
#include "platform/ui/LayoutGroup.h"

namespace qb {

enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayout : public LayoutGroup {
public:
    GridLayout() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<GridLayout>(*this); }

    Vec2 cellSize() const { return cellSize_; }
    void setCellSize(Vec2 s) { cellSize_ = s; }
    Vec2 spacing() const { return spacing_; }
    void setSpacing(Vec2 s) { spacing_ = s; }
    GridCorner startCorner() const { return startCorner_; }
    void setStartCorner(GridCorner c) { startCorner_ = c; }
    Axis startAxis() const { return startAxis_; }
    void setStartAxis(Axis a) { startAxis_ = a; }
    GridConstraint constraint() const { return constraint_; }
    void setConstraint(GridConstraint c) { constraint_ = c; }
    int constraintCount() const { return constraintCount_; }
    void setConstraintCount(int n) { constraintCount_ = n < 1 ? 1 : n; }

    void apply() override;

private:
    Vec2 cellSize_{100, 100};
    Vec2 spacing_{};
    GridCorner startCorner_ = GridCorner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    GridConstraint constraint_ = GridConstraint::Flexible;
    int constraintCount_ = 2;
};

}  // namespace qb
