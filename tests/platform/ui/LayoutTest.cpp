/*
 * Checks where the grid and vertical layouts put and size their children inside a 400 x 300
 * holder. Each test adds a layout to the holder, creates children under it, forces a canvas update
 * and then reads the results. The update must come after the last setting, because positions and
 * sizes are read straight from the children. Expected values are worked out by hand from cell
 * size, spacing and padding.
 */
#include <gtest/gtest.h>

#include "platform/runtime/App.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/VerticalLayout.h"
#include "platform/ui/UiObjects.h"

namespace qb {
namespace {

struct LayoutFixture : ::testing::Test {
    App app{AppOptions{.name = "layout"}};
    Canvas& canvas = createCanvas(app, "Canvas");
    // A 400 x 300 holder; positions below are the children's top-left corners measured from
    // the holder's top-left corner (x right, y down).
    RectTransform& holder = createElement(app, "Holder", canvas.object(), {}, {400, 300});
    std::vector<RectTransform*> kids;
    void addKids(int n, Vec2 size = {10, 10}) {
        for (int i = 0; i < n; ++i) kids.push_back(&createElement(app, "K" + std::to_string(i), holder.object(), {}, size));
    }
    // Adds the child's own rect edges to its position, so the child's pivot doesn't matter. The
    // holder's half size, 200 and 150, is fixed here, so this holds only while the holder is 400 x
    // 300 and its position is its centre. The y difference is turned round to grow downwards.
    Vec2 topLeft(const RectTransform& k) const {
        Vec3 p = k.position();
        Rect r = k.rect();
        Vec3 h = holder.position();
        return {p.x + r.xMin() - (h.x - 200), (h.y + 150) - (p.y + r.yMax())};
    }
};

TEST_F(LayoutFixture, GridPlacesCellsFromItsStartCornerAlongItsAxis) {
    struct Case {
        const char* name;
        GridCorner corner;
        Axis axis;
        GridConstraint constraint;
        int count;
        TextAnchor align;
        std::vector<Vec2> want;  // five children
    };
    // Cells 100 x 50, spacing (10, 5).
    const Case cases[] = {
        {"two columns from the top-left", GridCorner::UpperLeft, Axis::Horizontal, GridConstraint::FixedColumnCount, 2,
         TextAnchor::UpperLeft, {{0, 0}, {110, 0}, {0, 55}, {110, 55}, {0, 110}}},
        {"from the top-right", GridCorner::UpperRight, Axis::Horizontal, GridConstraint::FixedColumnCount, 2,
         TextAnchor::UpperLeft, {{110, 0}, {0, 0}, {110, 55}, {0, 55}, {110, 110}}},
        {"from the bottom-left", GridCorner::LowerLeft, Axis::Horizontal, GridConstraint::FixedColumnCount, 2,
         TextAnchor::UpperLeft, {{0, 110}, {110, 110}, {0, 55}, {110, 55}, {0, 0}}},
        {"two rows, filled down first", GridCorner::UpperLeft, Axis::Vertical, GridConstraint::FixedRowCount, 2,
         TextAnchor::UpperLeft, {{0, 0}, {0, 55}, {110, 0}, {110, 55}, {220, 0}}},
        {"as many columns as fit (3)", GridCorner::UpperLeft, Axis::Horizontal, GridConstraint::Flexible, 1,
         TextAnchor::UpperLeft, {{0, 0}, {110, 0}, {220, 0}, {0, 55}, {110, 55}}},
        // The 210 x 160 block centred in 400 x 300: starts at (95, 70).
        {"centred block", GridCorner::UpperLeft, Axis::Horizontal, GridConstraint::FixedColumnCount, 2,
         TextAnchor::MiddleCenter, {{95, 70}, {205, 70}, {95, 125}, {205, 125}, {95, 180}}},
    };
    auto& grid = holder.object().add<GridLayout>();
    grid.setCellSize({100, 50});
    grid.setSpacing({10, 5});
    addKids(5);
    // The grid is reused, so every row sets all five properties; one left out would carry over
    // from the row before.
    for (const auto& c : cases) {
        grid.setStartCorner(c.corner);
        grid.setStartAxis(c.axis);
        grid.setConstraint(c.constraint);
        grid.setConstraintCount(c.count);
        grid.setChildAlignment(c.align);
        Canvas::forceUpdateCanvases(app);
        for (std::size_t i = 0; i < kids.size(); ++i) {
            Vec2 tl = topLeft(*kids[i]);
            EXPECT_NEAR(tl.x, c.want[i].x, 1e-3f) << c.name << " child " << i;
            EXPECT_NEAR(tl.y, c.want[i].y, 1e-3f) << c.name << " child " << i;
            EXPECT_EQ(kids[i]->size(), (Vec2{100, 50})) << c.name;
        }
    }
}

TEST_F(LayoutFixture, GridPaddingAndInactiveChildren) {
    auto& grid = holder.object().add<GridLayout>();
    grid.setCellSize({50, 50});
    // The expected offsets show the order: left comes first and top third, so cells start at (10,
    // 20).
    grid.setPadding({10, 0, 20, 0});
    grid.setConstraint(GridConstraint::FixedColumnCount);
    grid.setConstraintCount(3);
    addKids(3);
    kids[1]->object().setActive(false);
    Canvas::forceUpdateCanvases(app);
    EXPECT_EQ(topLeft(*kids[0]), (Vec2{10, 20}));
    // Child 2 moves up into the second cell, at x = 10 + 50.
    EXPECT_EQ(topLeft(*kids[2]), (Vec2{60, 20})) << "an inactive child takes no cell";
}

TEST_F(LayoutFixture, VerticalLayoutStacksChildrenDownwards) {
    auto& v = holder.object().add<VerticalLayout>();
    v.setSpacing(10);
    v.setPadding({5, 15, 5, 0});
    kids.push_back(&createElement(app, "A", holder.object(), {}, {50, 30}));
    kids.push_back(&createElement(app, "B", holder.object(), {}, {60, 40}));
    kids.push_back(&createElement(app, "C", holder.object(), {}, {70, 50}));
    Canvas::forceUpdateCanvases(app);
    EXPECT_EQ(topLeft(*kids[0]), (Vec2{5, 5}));
    EXPECT_EQ(topLeft(*kids[1]), (Vec2{5, 45}));
    // Each top is the previous top plus its height and the spacing: 5 + 30 + 10 = 45, then 45 + 40
    // + 10 = 95.
    EXPECT_EQ(topLeft(*kids[2]), (Vec2{5, 95}));
    // Created 70 wide, but the layout controls widths unless told otherwise and stretches it to
    // 400 - 5 - 15 = 380. The height stays its own.
    EXPECT_EQ(kids[2]->size(), (Vec2{380, 50}));
    EXPECT_FLOAT_EQ(v.contentHeight(), 5 + 30 + 10 + 40 + 10 + 50);

    // Widths left to the children, aligned right inside the padding (5 left, 15 right).
    v.setControlChildWidth(false);
    v.setChildAlignment(TextAnchor::UpperRight);
    // The first pass overwrote this child's width with 380, so it has to be set back to 50. Its
    // left edge is then 400 - 15 - 50 = 335.
    kids[0]->setSizeDelta({50, 30});
    Canvas::forceUpdateCanvases(app);
    EXPECT_EQ(topLeft(*kids[0]), (Vec2{335, 5}));
    EXPECT_EQ(kids[0]->size(), (Vec2{50, 30}));
}

TEST_F(LayoutFixture, VerticalLayoutSizesLabelsAndCanFitItsOwnHeight) {
    auto& v = holder.object().add<VerticalLayout>();
    v.setSpacing(10);
    v.setControlChildHeight(true);
    v.setFitHeight(true);
    // Fixed-advance text, 10 high per line, 5 wide per character: 40 characters wrap at 200.
    const char* texts[] = {"one", "1\n2\n3", "aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa aaaaaaaaa"};
    for (const char* t : texts) {
        auto& l = createElement(app, "L", holder.object(), {}, {10, 10}).object().add<Label>();
        l.setFont(app.service<FontLibrary>().fixedAdvance());
        l.setFontSize(10);
        l.setText(t);
        kids.push_back(l.get<RectTransform>());
    }
    // Sets the width the labels wrap at. The height of 300 is only a starting value, since fitting
    // replaces it.
    holder.setSizeDelta({200, 300});
    Canvas::forceUpdateCanvases(app);
    EXPECT_FLOAT_EQ(kids[0]->size().y, 10);
    EXPECT_FLOAT_EQ(kids[1]->size().y, 30);
    // The label was created 10 wide, so a height of two lines shows it was measured at the
    // assigned width of 200, not at its old one.
    EXPECT_FLOAT_EQ(kids[2]->size().y, 20) << "wrapped at the layout's width";
    // Three label heights and two gaps, with no padding, make 80.
    EXPECT_FLOAT_EQ(holder.size().y, 10 + 10 + 30 + 10 + 20);
}

}  // namespace
}  // namespace qb
