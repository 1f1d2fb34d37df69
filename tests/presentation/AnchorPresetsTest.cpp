/*
 * Checks that anchor and pivot presets written to a rect transform give the expected values, and
 * that the anchors can be turned back into a preset. The setters and the reader share no state but
 * the transform itself: GetAnchorType has to recognise a preset from the anchor points alone.
 * Values without an entry of their own must leave the existing anchors or pivot as they were.
 */
#include <gtest/gtest.h>

#include "presentation/RectTransformExtensions.h"
#include "tests/presentation/PresentationFixture.h"

namespace {

TEST(AnchorPresets, EveryTabledPresetReadsBack) {
    rtltest::Ui ui;
    auto& rt = qb::createElement(ui.app, "E", ui.canvas.object());
    // One element serves the whole loop, so each preset must overwrite both anchors; a leftover
    // from the one before would read back as something else.
    for (int v = 0; v <= 16; ++v) {
        if (v == 9) continue;  // BottomStretch has no anchor points of its own
        RectTransformExtensions::SetAnchor(rt, static_cast<AnchorPresets>(v), 0, 0);
        EXPECT_EQ(static_cast<int>(RectTransformExtensions::GetAnchorType(rt)), v);
    }
}

TEST(AnchorPresets, CasesOfTheTable) {
    struct Case {
        const char* name;
        AnchorPresets set;
        int x, y;
        qb::Vec2 min0, max0;  // anchors before
        qb::Vec2 min, max, pos;
        AnchorPresets reads;
    };
    // BottomStretch and 40 keep the anchors they find, so what is read back depends on those:
    // (0,0)-(1,0) is HorStretchBottom, while (0.2,0.3)-(0.7,0.9) fits no preset and falls back to
    // MiddleCenter.
    const Case cases[] = {
        {"stretch all with offsets", AnchorPresets::StretchAll, 10, -20, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1, 1},
         {10, -20}, AnchorPresets::StretchAll},
        {"centre with zero offsets", AnchorPresets::MiddleCenter, 0, 0, {0.2f, 0.3f}, {0.7f, 0.9f}, {0.5f, 0.5f},
         {0.5f, 0.5f}, {0, 0}, AnchorPresets::MiddleCenter},
        {"BottomStretch only moves", AnchorPresets::BottomStretch, 3, 4, {0.2f, 0.3f}, {0.7f, 0.9f}, {0.2f, 0.3f},
         {0.7f, 0.9f}, {3, 4}, AnchorPresets::MiddleCenter},
        {"a value off the table only moves", static_cast<AnchorPresets>(40), 1, 1, {0, 0}, {1, 0}, {0, 0}, {1, 0},
         {1, 1}, AnchorPresets::HorStretchBottom},
        {"bottom centre keeps its spelling", AnchorPresets::BottonCenter, 0, 0, {0, 0}, {1, 1}, {0.5f, 0}, {0.5f, 0},
         {0, 0}, AnchorPresets::BottonCenter},
    };
    for (const auto& c : cases) {
        rtltest::Ui ui;
        auto& rt = qb::createElement(ui.app, "E", ui.canvas.object(), {}, {100, 100}, c.min0, c.max0);
        RectTransformExtensions::SetAnchor(rt, c.set, c.x, c.y);
        EXPECT_EQ(rt.anchorMin(), c.min) << c.name;
        EXPECT_EQ(rt.anchorMax(), c.max) << c.name;
        EXPECT_EQ(rt.anchoredPosition(), c.pos) << c.name;
        EXPECT_EQ(RectTransformExtensions::GetAnchorType(rt), c.reads) << c.name;
    }
}

TEST(AnchorPresets, Pivots) {
    rtltest::Ui ui;
    auto& rt = qb::createElement(ui.app, "E", ui.canvas.object());
    RectTransformExtensions::SetPivot(rt, PivotPresets::BottomCenter);
    EXPECT_EQ(rt.pivot(), (qb::Vec2{0.5f, 0}));
    RectTransformExtensions::SetPivot(rt, PivotPresets::TopRight);
    EXPECT_EQ(rt.pivot(), (qb::Vec2{1, 1}));
    // A value without a pivot of its own changes nothing, so the (1,1) of TopRight stays.
    RectTransformExtensions::SetPivot(rt, static_cast<PivotPresets>(9));
    EXPECT_EQ(rt.pivot(), (qb::Vec2{1, 1}));
}

}  // namespace
