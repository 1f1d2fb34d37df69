/*
 * Checks how anchors, pivot, size delta and anchored position become a rectangle's size and world
 * corners, how a canvas scales with the screen, and how cached rectangles and component lookups
 * keep up with changes. The layout tests share a fixture that owns an App and a parent rectangle;
 * they add children to it, change an input and read the derived values back. The canvas scale and
 * cache tests build a new App for each table row, so screen and canvas settings do not carry over.
 * No frame is run between a write and the read that checks it, so a new value must be there on the
 * next read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/runtime/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiObjects.h"

namespace qb {
namespace {

// Compares each axis within an absolute 0.001 and does not stop the test, so one run of a table
// reports every row that is off, labelled by what.
void expectNear(Vec2 a, Vec2 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

// A 400 x 300 parent with its pivot in the middle: its rectangle runs from (-200, -150).
struct RectFixture : ::testing::Test {
    App app{AppOptions{.name = "rect"}};
    SceneObject& parentObj = app.createObject("Parent");
    RectTransform& parent = parentObj.add<RectTransform>();
    // The parent stays at the world origin with default anchors and pivot, so a child's world
    // corners can be compared directly with coordinates in the parent's space.
    RectFixture() { parent.setSizeDelta({400, 300}); }
    RectTransform& child(Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 pos, Vec2 size) {
        auto& rt = app.createObject("Child", &parentObj).add<RectTransform>();
        rt.setAnchors(amin, amax);
        rt.setPivot(pivot);
        rt.setSizeDelta(size);
        // The position goes last, so no earlier setter can disturb the value the test asked for.
        rt.setAnchoredPosition(pos);
        return rt;
    }
};

TEST_F(RectFixture, SizesAndPositionsForAnchoredStretchedAndPivotedElements) {
    struct Case {
        const char* name;
        Vec2 amin, amax, pivot, pos, size;
        Vec2 wantSize, wantLocal, wantBottomLeft;  // bottom-left corner in the parent's space
    };
    // Size is the anchor span times the parent's size plus the size delta: with insets, 400 - 20 =
    // 380 and 300 - 40 = 260. The local position is the point between the anchors picked by the
    // pivot, plus the anchored position. For the top-left corner that is (-200, 150) + (5, -5) =
    // (-195, 145), and as the pivot is the top edge, the bottom lies 30 lower, at 115.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {100, 50}, {100, 50}, {10, 20}, {-40, -5}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {380, 260}, {0, 0}, {-190, -130}},
        {"stretched, pivot bottom-left", {0, 0}, {1, 1}, {0, 0}, {10, 20}, {-20, -40}, {380, 260}, {-190, -130}, {-190, -130}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {50, 30}, {50, 30}, {-195, 145}, {-195, 115}},
        {"horizontal stretch", {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 10}, {-100, 40}, {300, 40}, {0, 10}, {-150, -10}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {60, 60}, {60, 60}, {190, -140}, {130, -140}},
        {"pivot top-right", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}, {0, 0}, {100, 100}, {100, 100}, {0, 0}, {-100, -100}},
        {"anchors spanning a quarter", {0.5f, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 150}, {100, 75}, {0, 0}},
    };
    for (const auto& c : cases) {
        // Rows pile up as siblings under one parent; a sibling has no influence on the rectangle
        // being checked.
        RectTransform& rt = child(c.amin, c.amax, c.pivot, c.pos, c.size);
        expectNear(rt.size(), c.wantSize, c.name);
        expectNear(rt.localPosition().xy(), c.wantLocal, c.name);
        expectNear(rt.worldCorners()[0].xy(), c.wantBottomLeft, c.name);
        expectNear(rt.anchoredPosition(), c.pos, c.name);
    }
}

TEST_F(RectFixture, OffsetsMoveBothAnchoredPositionAndSizeDelta) {
    RectTransform& rt = child({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Only the lower-left edges move. The size shrinks by the full offset, and the centred pivot
    // moves by half of it, which gives (5, 10).
    rt.setOffsetMin({10, 20});
    expectNear(rt.sizeDelta(), {-10, -20}, "size after min");
    expectNear(rt.anchoredPosition(), {5, 10}, "position after min");
    // Size delta is offset max minus offset min: (-30 - 10, -40 - 20) = (-40, -60). The anchored
    // position is offset min plus the pivot's share of that: 10 - 20 = -10 and 20 - 30 = -10.
    rt.setOffsetMax({-30, -40});
    expectNear(rt.sizeDelta(), {-40, -60}, "size after max");
    expectNear(rt.anchoredPosition(), {-10, -10}, "position after max");
    // The corners sit at the insets: left 10, bottom 20, right 30, top 40.
    auto c = rt.worldCorners();
    expectNear(c[0].xy(), {-190, -130}, "bottom-left");
    // Corner 2 is diagonally opposite corner 0, so the two together fix an unrotated rectangle.
    expectNear(c[2].xy(), {170, 110}, "top-right");
    expectNear(rt.offsetMin(), {10, 20}, "offset min read back");
    expectNear(rt.offsetMax(), {-30, -40}, "offset max read back");

    // With a pivot off the centre the same offsets give the same rectangle.
    RectTransform& p = child({0, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0});
    // With the pivot at the top left the same offsets leave the anchored position at (10, -40)
    // instead of (-10, -10); only the corners must agree.
    p.setOffsetMin({10, 20});
    p.setOffsetMax({-30, -40});
    expectNear(p.worldCorners()[0].xy(), {-190, -130}, "pivoted bottom-left");
    expectNear(p.worldCorners()[2].xy(), {170, 110}, "pivoted top-right");
}

TEST_F(RectFixture, StretchedChildFollowsItsParentsSize) {
    RectTransform& rt = child({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    // The child itself is not touched. Its size becomes 200 - 20 by 100 - 20, and its corner lies
    // half of that from the shared centre.
    parent.setSizeDelta({200, 100});
    expectNear(rt.size(), {180, 80}, "size");
    expectNear(rt.worldCorners()[0].xy(), {-90, -40}, "corner");
    // The runtime's transform already holds the new placement (no lazy sync needed).
    RectTransform& corner = child({1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    parent.setSizeDelta({300, 100});
    // Reads the field of the object's transform rather than asking the RectTransform, so a
    // placement worked out only on request would fail here. The parent's top-right corner is half
    // of 300 x 100 from its pivot.
    expectNear(corner.object().transform().localPosition.xy(), {150, 50}, "top-right anchor");
}

TEST_F(RectFixture, PlacementWrittenThroughTheRuntimeBecomesTheAnchoredPosition) {
    RectTransform& rt = child({0, 0}, {0, 0}, {0.5f, 0.5f}, {50, 50}, {20, 20});
    // The write goes to the object, past the RectTransform. The anchors sit at (-200, -150), so
    // world zero is (200, 150) away from them and the anchored position has to take that value.
    rt.object().setPosition({0, 0, 0});  // the parent's pivot
    expectNear(rt.anchoredPosition(), {200, 150}, "adopted");

    // Re-parenting that keeps the world placement keeps the corners where they were.
    auto& otherObj = app.createObject("Other");
    auto& other = otherObj.add<RectTransform>();
    other.setSizeDelta({100, 100});
    // Places the new parent's pivot at x = 1000 by writing the transform directly. The moving
    // child stays at world (30, -20), which is 30 - 1000 = -970 from there.
    otherObj.transform().localPosition = {1000, 0, 0};
    RectTransform& moving = child({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {40, 40});
    Vec3 before = moving.position();
    moving.setParent(&otherObj, true);
    expectNear(moving.position().xy(), before.xy(), "world kept");
    expectNear(moving.anchoredPosition(), {-970, -20}, "anchored position in the new parent");
    // Without keeping the world placement the anchored position stays.
    moving.setParent(&parentObj, false);
    // The number is now kept and the world position gives way: this parent's centre is the origin,
    // so the child lands at (-970, -20).
    expectNear(moving.anchoredPosition(), {-970, -20}, "anchored position kept");
    expectNear(moving.position().xy(), {-970, -20}, "moved with it");
}

TEST_F(RectFixture, ScaleOfZeroIsLegalAndHidesFromHitTests) {
    RectTransform& rt = child({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    EXPECT_TRUE(rt.containsWorld({10, 10}));
    // A zero scale has no inverse, so the hit test cannot map the point back into the rectangle.
    // It must answer false even at the pivot, and the corners must collapse to finite numbers.
    rt.setLocalScale({0, 0, 0});
    EXPECT_FALSE(rt.containsWorld({0, 0}));
    for (auto& c : rt.worldCorners()) {
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    }
    // One flat axis is enough to leave no area to hit.
    rt.setLocalScale({1, 0, 1});
    EXPECT_FALSE(rt.containsWorld({0, 0}));
    // Doubling 100 x 100 about its centre reaches 100 units each way, so (90, -90) is inside.
    rt.setLocalScale({2, 2, 1});
    EXPECT_TRUE(rt.containsWorld({90, -90}));
    // The scale of 2 still applies. The tips of the turned square lie about 141 from the centre
    // along the axes, so (0, 130) is inside, while (95, 95) is about 134 out along a diagonal
    // where the edge is only 100 away.
    rt.setLocalEulerAngles({0, 0, 45});
    EXPECT_FALSE(rt.containsWorld({95, 95}));  // a corner of the unrotated square
    EXPECT_TRUE(rt.containsWorld({0, 130}));   // a tip of the rotated one
}

TEST(CanvasScale, ReferenceResolutionScalesWithTheScreen) {
    struct Case {
        int w, h;
        Vec2 ref;
        float match, wantScale;
    };
    // Match 0 takes the width ratio, 1 the height ratio, and values between blend them
    // geometrically: ratios 1 and 0.5625 at 0.5 give the square root of 0.5625, which is 0.75, not
    // the average 0.78.
    const Case cases[] = {
        {1080, 1920, {540, 960}, 0, 2},
        {1080, 1920, {540, 960}, 1, 2},
        {1080, 1080, {1080, 1920}, 0, 1},
        {1080, 1080, {1080, 1920}, 1, 0.5625f},
        {1080, 1080, {1080, 1920}, 0.5f, 0.75f},
        {800, 600, {0, 0}, 0, 1},  // no reference: fixed scale
    };
    for (const auto& c : cases) {
        App app(AppOptions{.name = "canvas"});
        app.screen().width = c.w;
        app.screen().height = c.h;
        Canvas& canvas = createCanvas(app, "C", c.ref, c.match);
        EXPECT_NEAR(canvas.scaleFactor(), c.wantScale, 1e-4f) << c.w << "x" << c.h << " match " << c.match;
        RectTransform& rt = *canvas.get<RectTransform>();
        // The canvas measures itself in its own units, screen pixels divided by the scale: 1080 x
        // 1920 at scale 2 is 540 x 960.
        expectNear(rt.size(), Vec2{static_cast<float>(c.w), static_cast<float>(c.h)} / c.wantScale, "canvas size");
        // World units are screen pixels: the canvas covers the screen from (0, 0).
        expectNear(rt.worldCorners()[0].xy(), {0, 0}, "bottom-left");
        expectNear(rt.worldCorners()[2].xy(), {static_cast<float>(c.w), static_cast<float>(c.h)}, "top-right");
    }
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// Rectangles and component lookups are kept between reads; every change they depend on must be
// seen by the very next read. Each case reads once (filling the caches), changes one thing and
// reads the child's rectangle again.
TEST(RectTransformCache, EveryChangeARectangleDependsOnIsSeenByTheNextRead) {
    struct Case {
        const char* name;
        std::function<void(App&, Canvas&, RectTransform& panel, RectTransform& child)> change;
        Vec2 wantSize;  // the child's size after the change
    };
    // The child stretches over its panel with 10-unit insets; the panel is 400 x 300 on a
    // 1000 x 800 screen canvas without a reference resolution.
    const Case cases[] = {
        {"nothing", [](App&, Canvas&, RectTransform&, RectTransform&) {}, {380, 280}},
        {"the panel's size", [](App&, Canvas&, RectTransform& p, RectTransform&) { p.setSizeDelta({200, 100}); }, {180, 80}},
        {"the panel's anchors",
         [](App&, Canvas&, RectTransform& p, RectTransform&) {
             // Anchored to both canvas corners with no delta, the panel takes the full 1000 x 800,
             // and the child's insets leave 980 x 780.
             p.setAnchors({0, 0}, {1, 1});
             p.setSizeDelta({0, 0});
         },
         {980, 780}},
        {"the panel's offset", [](App&, Canvas&, RectTransform& p, RectTransform&) { p.setOffsetMax(p.offsetMax() + Vec2{50, 0}); },
         {430, 280}},
        {"the screen", [](App& a, Canvas&, RectTransform& p, RectTransform&) {
             p.setAnchors({0, 0}, {1, 1});
             p.setSizeDelta({0, 0});
             (void)p.rect();
             // The panel was stretched first because a fixed-size one would not react to the
             // screen, and its rectangle was read so that this change meets a filled cache. The
             // width becomes 500 - 20 = 480.
             a.screen().width = 500;
         },
         {480, 780}},
        {"the canvas's scale", [](App&, Canvas& c, RectTransform& p, RectTransform&) {
             p.setAnchors({0, 0}, {1, 1});
             p.setSizeDelta({0, 0});
             (void)p.rect();
             // At scale 2 the 1000 x 800 screen is 500 x 400 canvas units, less 20 each way for
             // the child.
             c.setScaleFactor(2);
         },
         {480, 380}},
        {"the canvas's reference resolution", [](App&, Canvas& c, RectTransform& p, RectTransform&) {
             p.setAnchors({0, 0}, {1, 1});
             p.setSizeDelta({0, 0});
             (void)p.rect();
             // Both axes give a ratio of 2, so the result equals the scale factor case whatever
             // the match value.
             c.setReferenceResolution({500, 400});
         },
         {480, 380}},
        {"the panel's rectangle removed", [](App& a, Canvas&, RectTransform& p, RectTransform&) { a.destroy(p); }, {-20, -20}},
        {"the child moved to another parent", [](App& a, Canvas& cv, RectTransform&, RectTransform& ch) {
             auto& other = a.createObject("Other", &cv.object()).add<RectTransform>();
             other.setSizeDelta({60, 40});
             // Passing false keeps the child's anchors and insets, which now apply to 60 x 40.
             ch.setParent(&other.object(), false);
         },
         {40, 20}},
    };
    for (const auto& c : cases) {
        App app{AppOptions{.name = "cache", .consoleLogLevel = "off"}};
        app.screen().width = 1000;
        app.screen().height = 800;
        Canvas& canvas = createCanvas(app, "Canvas", {0, 0});
        canvas.setScaleFactor(1);
        auto& panel = app.createObject("Panel", &canvas.object()).add<RectTransform>();
        panel.setSizeDelta({400, 300});
        auto& child = app.createObject("Child", &panel.object()).add<RectTransform>();
        child.setAnchors({0, 0}, {1, 1});
        child.setSizeDelta({-20, -20});
        ASSERT_EQ(child.rect().size(), (Vec2{380, 280})) << c.name;
        // Fills the lookup by type as well, before the change is made.
        ASSERT_EQ(canvas.object().get<Canvas>(), &canvas);
        c.change(app, canvas, panel, child);
        // Once the panel's RectTransform is destroyed the child has no parent rectangle to span,
        // so only its delta of (-20, -20) is left as the size.
        expectNear(child.rect().size(), c.wantSize, c.name);
    }
}

// The per-object index of components by type follows adds and removals at once.
TEST(ComponentLookup, FollowsAddsAndRemovals) {
    App app{AppOptions{.name = "lookup", .consoleLogLevel = "off"}};
    SceneObject& o = app.createObject("O");
    // These lookups find nothing, and that answer must not outlive the adds below.
    EXPECT_EQ(o.get<RectTransform>(), nullptr);
    EXPECT_EQ(o.get<Canvas>(), nullptr);
    auto& rt = o.add<RectTransform>();
    EXPECT_EQ(o.get<RectTransform>(), &rt);
    EXPECT_EQ(o.get<Component>(), &rt);  // found through a base
    auto& canvas = o.add<Canvas>();
    EXPECT_EQ(o.get<Canvas>(), &canvas);
    // Exactly two, so adding a Canvas to an object that has a RectTransform brings no second one.
    EXPECT_EQ(o.getAll<Component>().size(), 2u);
    // The removal shows in the very next lookup, with no frame in between.
    app.destroy(canvas);
    EXPECT_EQ(o.get<Canvas>(), nullptr);
    EXPECT_EQ(o.getAll<Component>().size(), 1u);
    SceneObject& copy = o.clone(nullptr);
    EXPECT_NE(copy.get<RectTransform>(), nullptr);
    // The clone has to hold a component of its own; sharing or indexing the original's would
    // return the same address.
    EXPECT_NE(copy.get<RectTransform>(), &rt);
}

}  // namespace
}  // namespace qb
