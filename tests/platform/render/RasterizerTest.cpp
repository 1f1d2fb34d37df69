// What the renderer draws, read back from its picture: fills, group alpha, masks, slicing,
// rotation, preserve aspect, world labels, and drawing only when asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/render/PictureCodec.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/App.h"
#include "platform/ui/Camera.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Mask.h"
#include "platform/ui/UiObjects.h"
#include "platform/ui/WorldLabel.h"
#include "tests/support/TestSupport.h"

namespace qb {
namespace {

// Draws small scenes and compares chosen pixels with colours worked out by hand, or whole pictures
// with one another. The tests place elements through image(), call drawFrame() on the app's
// Renderer and read points with at(), which turns a y counted upwards into a texture row, so y 99
// is row 0. That flip holds only for a screen 100 high; the band test uses another size and
// compares whole pictures instead. Each test gets its own App, but changes within one test add up,
// so elements that would cover a later point are hidden or destroyed first.
struct DrawFixture : ::testing::Test {
    App app{AppOptions{.name = "draw"}};
    Canvas& canvas = createCanvas(app, "Canvas");
    DrawFixture() {
        app.screen().width = 100;
        app.screen().height = 100;
    }
    // An image with its centre at a screen point (y up).
    Image& image(Vec2 centre, Vec2 size, Color c, SceneObject* parent = nullptr) {
        // Elements are placed relative to their parent's centre, so the screen point is turned
        // into an offset first. On the canvas {25, 75} becomes {-25, 25}; under a parent at {25,
        // 25}, a child at {50, 25} becomes {25, 0}. The 50, 50 is the centre of the 100 x 100
        // screen and does not follow a change of size.
        SceneObject& p = parent ? *parent : canvas.object();
        Vec2 pc = parent ? parent->get<RectTransform>()->position().xy() : Vec2{50, 50};
        auto& img = createElement(app, "I", p, centre - pc, size).object().add<Image>();
        img.setColor(c);
        return img;
    }
    // The drawn colour at a screen point (y up).
    Color at(const Texture& t, int x, int y) { return t.pixel(x, 99 - y); }
};

// Channels are scaled to 0..255, so the tolerance counts 8-bit steps and leaves room for rounding
// in blends. Alpha is not compared.
void expectColor(Color got, Color want, const std::string& what, int tol = 3) {
    EXPECT_NEAR(got.r * 255, want.r * 255, tol) << what;
    EXPECT_NEAR(got.g * 255, want.g * 255, tol) << what;
    EXPECT_NEAR(got.b * 255, want.b * 255, tol) << what;
}

const Color kRed = Color::rgba8(255, 0, 0), kBlack = Color::black(), kBlue = Color::rgba8(0, 0, 255);

TEST_F(DrawFixture, FillsCoverTheirShareOfTheImage) {
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        Vec2 inside, outside;  // screen points; the image spans 10..90
    };
    // Each pair of points lies on either side of the fill's edge. From the right, 0.25 of the 80
    // pixels fills x 70..90, so 85 is red and 60 is not. For the radial 90 case the pivot is the
    // corner (10, 10) and half the sweep is 45 degrees from the left edge: (30, 80) is about 16
    // degrees from it and filled, (80, 30) about 74 degrees and open.
    const Case cases[] = {
        {"horizontal from the left", FillMethod::Horizontal, 0, 0.5f, true, {30, 50}, {70, 50}},
        {"horizontal from the right", FillMethod::Horizontal, 1, 0.25f, true, {85, 50}, {60, 50}},
        {"vertical from the bottom", FillMethod::Vertical, 0, 0.5f, true, {50, 20}, {50, 80}},
        {"radial from the top, clockwise: the top-right quarter", FillMethod::Radial360, 2, 0.25f, true, {70, 70}, {30, 70}},
        {"radial from the top, counter-clockwise: the top-left quarter", FillMethod::Radial360, 2, 0.25f, false, {30, 70}, {70, 70}},
        {"radial 90 from the bottom-left, clockwise from its left edge: half", FillMethod::Radial90, 0, 0.5f, true, {30, 80}, {80, 30}},
        {"nothing at 0", FillMethod::Radial360, 0, 0, true, {80, 80}, {50, 30}},
    };
    for (const auto& c : cases) {
        Image& img = image({50, 50}, {80, 80}, kRed);
        img.setType(ImageType::Filled);
        img.setFillMethod(c.method);
        img.setFillOrigin(c.origin);
        img.setFillClockwise(c.clockwise);
        img.setFillAmount(c.amount);
        const Texture& f = app.service<Renderer>().drawFrame();
        // With an amount of 0 no point can be red, so that case checks its outside point alone.
        if (c.amount > 0) expectColor(at(f, static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)), kRed, c.name);
        expectColor(at(f, static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)), kBlack, c.name);
        // The image has to be gone before the next case draws, or its red could show at that
        // case's outside point.
        img.object().destroy();
        app.step(0.01);
    }
}

TEST_F(DrawFixture, GroupAlphaMasksAndHiddenElements) {
    // White behind everything tells a hidden element, which leaves white, from an empty screen,
    // which is black.
    Image& back = image({50, 50}, {100, 100}, Color::white());
    (void)back;
    Image& half = image({25, 75}, {40, 40}, kBlue);
    // Half of blue over white gives (127.5, 127.5, 255), which the check below rounds to 128.
    half.object().add<CanvasGroup>().setAlpha(0.5f);
    // A mask 40 x 40 at the bottom-left quarter with a wider red child.
    Image& maskImg = image({25, 25}, {40, 40}, Color::rgba8(0, 255, 0));
    // The mask still clips its children to x 5..45 and y 5..45, but its own green must not appear.
    maskImg.object().add<Mask>().setShowMaskGraphic(false);
    // The child spans x 5..95 and y 15..35. Point (60, 25) is therefore inside the child but past
    // the mask's edge at 45, and (25, 40) is inside the mask but above the child.
    image({50, 25}, {90, 20}, kRed, &maskImg.object());
    // Hidden three ways.
    image({75, 75}, {10, 10}, kRed).setEnabled(false);
    // A zero scale leaves no area to paint, although the element stays enabled and active.
    image({85, 75}, {10, 10}, kRed).get<RectTransform>()->setLocalScale({0, 0, 0});
    image({75, 85}, {10, 10}, kRed).object().setActive(false);

    const Texture& f = app.service<Renderer>().drawFrame();
    expectColor(at(f, 25, 75), Color::rgba8(128, 128, 255), "half-transparent blue over white");
    expectColor(at(f, 25, 25), kRed, "the child inside the mask");
    expectColor(at(f, 60, 25), Color::white(), "the child clipped outside the mask");
    expectColor(at(f, 25, 40), Color::white(), "the mask's own picture is not drawn");
    expectColor(at(f, 75, 75), Color::white(), "disabled");
    expectColor(at(f, 85, 75), Color::white(), "scaled to 0");
    expectColor(at(f, 75, 85), Color::white(), "inactive");
}

TEST_F(DrawFixture, SlicedRotatedAndAspectKeepingImages) {
    // A 6 x 6 picture: a blue 2-pixel border around a red middle, sliced with borders 2.
    auto tex = std::make_shared<Texture>(6, 6, kBlue);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x) tex->setPixel(x, y, kRed);
    Image& sliced = image({50, 50}, {80, 40}, Color::white());
    // The image spans x 10..90, so a left border kept at 2 pixels covers x 10..12. Point 11 falls
    // in it and point 40 well past it.
    sliced.setSprite(Sprite::create(tex, {0, 0, 6, 6}, {0.5f, 0.5f}, 100, {2, 2, 2, 2}));
    sliced.setType(ImageType::Sliced);
    const Texture& f = app.service<Renderer>().drawFrame();
    expectColor(at(f, 50, 50), kRed, "the middle stretches");
    expectColor(at(f, 11, 50), kBlue, "the left border stays 2 wide");
    expectColor(at(f, 40, 50), kRed, "inside the border");
    // Left active, its red middle would cover (85, 50), which has to be black in the next picture.
    sliced.object().setActive(false);

    // Rotated by 90 degrees a wide bar becomes tall.
    Image& bar = image({50, 50}, {80, 10}, kRed);
    // The bar covers x 10..90 and y 45..55 before the turn, and x 45..55 and y 10..90 after it.
    bar.get<RectTransform>()->setLocalEulerAngles({0, 0, 90});
    const Texture& g = app.service<Renderer>().drawFrame();
    expectColor(at(g, 50, 85), kRed, "rotated bar, top");
    expectColor(at(g, 85, 50), kBlack, "rotated bar, no longer wide");
    // The turned bar reaches (50, 85), the point that must stay black above the next picture.
    bar.object().setActive(false);

    // A 2:1 picture kept in aspect in a square: bars above and below.
    auto wide = std::make_shared<Texture>(20, 10, kRed);
    Image& pic = image({50, 50}, {80, 80}, Color::white());
    pic.setSprite(Sprite::whole(wide));
    // The 20 x 10 picture fits the 80 x 80 square at a scale of 4, so it is drawn 80 x 40 and
    // covers y 30..70 only.
    pic.setPreserveAspect(true);
    const Texture& h = app.service<Renderer>().drawFrame();
    expectColor(at(h, 50, 50), kRed, "picture");
    expectColor(at(h, 50, 85), kBlack, "above the kept-aspect picture");
    // The element takes the picture's own size in place of the 80 x 80 it was created with.
    pic.setNativeSize();
    EXPECT_EQ(pic.get<RectTransform>()->size(), (Vec2{20, 10}));
}

TEST_F(DrawFixture, RoundedPanelsLeaveTheirCornersOpen) {
    Image& p = image({50, 50}, {80, 80}, kRed);
    // The bottom-left corner's arc is centred on (30, 30). Point (11, 11) is about 27 pixels from
    // there, outside the radius of 20, while (30, 11) is 19 away and inside.
    p.setCornerRadius(20);
    const Texture& f = app.service<Renderer>().drawFrame();
    expectColor(at(f, 11, 11), kBlack, "corner");
    expectColor(at(f, 30, 11), kRed, "bottom edge past the curve");
    expectColor(at(f, 50, 50), kRed, "middle");
}

TEST_F(DrawFixture, LabelsDrawTheirTextInTheirColour) {
    // The box is centred on the canvas and spans x 5..95, so left-aligned text begins at x 5.
    RectTransform& rt = createElement(app, "L", canvas.object(), {}, {90, 30});
    auto& l = rt.object().add<Label>();
    l.setFont(app.service<FontLibrary>().fixedAdvance());
    l.setFontSize(20);
    l.setColor(kRed);
    l.setText("<color=#0000ff>a</color>b");
    l.setAlignment(TextAnchor::MiddleLeft);
    const Texture& f = app.service<Renderer>().drawFrame();
    // Boxes of 9 x 11 pixels from the baseline; "a" starts at x 5, "b" at 15.
    expectColor(at(f, 9, 48), kBlue, "markup colour");
    expectColor(at(f, 19, 48), kRed, "label colour");
    expectColor(at(f, 40, 48), kBlack, "no third character");
    l.setColor({1, 0, 0, 0});  // transparent: the marked-up part goes too
    const Texture& g = app.service<Renderer>().drawFrame();
    expectColor(at(g, 9, 48), kBlack, "faded markup");
}

TEST_F(DrawFixture, WorldLabelsDrawThroughTheCamera) {
    auto& camObj = app.createObject("Camera");
    auto& cam = camObj.add<Camera>();
    cam.setOrthographicSize(5);  // 10 units high: 10 pixels per unit
    cam.setBackgroundColor(Color::rgba8(0, 0, 40));
    auto& lo = app.createObject("Sign");
    // Two units right of the camera's centre is 2 * 10 = 20 pixels, which puts the sign at x 50 +
    // 20 = 70.
    lo.transform().localPosition = {2, 0, 0};
    auto& wl = lo.add<WorldLabel>();
    wl.setFont(app.service<FontLibrary>().fixedAdvance());
    wl.setFontSize(2);  // 20 pixels
    wl.setText("X");
    wl.setColor(Color::white());
    EXPECT_EQ(cam.worldToScreen({2, 0, 0}), (Vec2{70, 50}));
    const Texture& f = app.service<Renderer>().drawFrame();
    expectColor(at(f, 5, 5), Color::rgba8(0, 0, 40), "camera background");
    // The box glyph is 9 wide, centred: x 65..74, from the baseline up.
    expectColor(at(f, 70, 48), Color::white(), "the label");
}

TEST_F(DrawFixture, HeadlessDrawsOnlyWhenAPictureIsAsked) {
    image({50, 50}, {20, 20}, kRed);
    // Stepping the app without a window or a request must not paint, so there is no last frame to
    // find.
    for (int i = 0; i < 3; ++i) app.step(0.1);
    EXPECT_TRUE(app.service<Renderer>().lastFrame().empty());

    test::TempDir dir;
    std::string path = dir.str() + "/next.png";
    bool done = false, ok = false;
    // The request only queues the picture: the file is missing until the next step, which draws,
    // writes and then reports through the callback.
    app.service<Renderer>().requestScreenshot(path, [&](bool r) {
        done = true;
        ok = r;
    });
    EXPECT_FALSE(std::filesystem::exists(path));
    app.step(0.1);
    EXPECT_TRUE(done && ok);
    TexturePtr t = PictureCodec::decodeFile(path);
    ASSERT_TRUE(t);
    expectColor(at(*t, 50, 50), kRed, "the requested picture");

    // The capture has to start before the failing request, or its message would not be in it.
    auto& cap = app.captureLog();
    // ok is still true from the first picture, so finding it false shows that this callback ran
    // and reported the failure.
    app.service<Renderer>().requestScreenshot("/nonexistent/dir/x.png", [&](bool r) { ok = r; });
    app.step(0.1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(cap.contains("screenshot"));
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// A frame in which nothing changed keeps the last picture; every change that shows must paint
// again, and then the picture is the one a renderer drawing from nothing makes.
TEST_F(DrawFixture, AnUnchangedFrameKeepsItsPictureAndEveryVisibleChangePaintsAgain) {
    auto tex = std::make_shared<Texture>(8, 8, Color::rgba8(0, 200, 0));
    Image& plain = image({30, 30}, {20, 20}, kRed);
    Image& pictured = image({70, 70}, {20, 20}, Color::white());
    pictured.setSprite(Sprite::whole(tex));
    // The group sits on the canvas itself, so changing its alpha affects every element drawn here.
    auto& group = canvas.object().add<CanvasGroup>();
    auto& label = createElement(app, "L", canvas.object(), {0, -30}, {90, 20}).object().add<Label>();
    label.setFont(app.service<FontLibrary>().fixedAdvance());
    label.setText("ab");
    auto& r = app.service<Renderer>();
    // The first draw has no earlier picture to keep. It gives the first case, which changes
    // nothing, something to compare with.
    r.drawFrame();
    ASSERT_FALSE(r.lastFrameKept());

    struct Case {
        const char* name;
        std::function<void()> change;
        bool paints;
    };
    // The changes pile up, each applied to the scene the previous one left. Some write plain
    // fields, such as localPosition.x or the screen's width, with no setter call, and these must
    // be noticed as well. The last case checks that keeping works again after the repaints.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a colour", [&] { plain.setColor(kBlue); }, true},
        {"a position written to the transform", [&] { plain.object().transform().localPosition.x += 3; }, true},
        {"a scale", [&] { plain.object().transform().localScale = {0.5f, 0.5f, 1}; }, true},
        {"the texture's pixels", [&] { tex->setPixel(1, 1, kRed); }, true},
        {"a group's alpha", [&] { group.setAlpha(0.5f); }, true},
        {"a text", [&] { label.setText("abc"); }, true},
        {"an object hidden", [&] { pictured.object().setActive(false); }, true},
        {"the screen's size", [&] { app.screen().width = 90; }, true},
        {"nothing again", [] {}, false},
    };
    for (const auto& c : cases) {
        c.change();
        const Texture& got = r.drawFrame();
        EXPECT_EQ(r.lastFrameKept(), !c.paints) << c.name;
        // A new renderer has no picture to keep, so it paints the current scene in full and serves
        // as the reference for this case.
        Renderer fresh(app);
        const Texture& want = fresh.drawFrame();
        ASSERT_EQ(got.width(), want.width()) << c.name;
        EXPECT_TRUE(got.pixels() == want.pixels()) << c.name << ": the picture is not what a full draw makes";
    }
}

// The frame is painted in bands of rows; drawings that cross band edges (rotated, scaled,
// filled, rounded, masked, text) give the picture one band over the whole frame gives.
TEST_F(DrawFixture, BandsOfRowsPaintThePictureOneBandPaints) {
    // With 170 rows, bands of 7 leave a last band of 2 rows and bands of 64 leave one of 42, so
    // short last bands are covered too.
    app.screen().width = 150;
    app.screen().height = 170;
    auto tex = std::make_shared<Texture>(9, 7);
    // Neighbouring pixels differ in colour and alternate between opaque and half-transparent, so
    // sampling that shifts at a band edge changes the result.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) tex->setPixel(x, y, Color::rgba8(x * 28, y * 36, 200, (x + y) % 2 ? 255 : 120));
    // image() still subtracts {50, 50}, so on this larger screen the points given are offsets from
    // the canvas centre, here {-10, 10}, and not screen positions. Only whole pictures are
    // compared, so the exact places do not matter.
    Image& turned = image({40, 60}, {50, 30}, Color::white());
    turned.setSprite(Sprite::whole(tex));
    turned.get<RectTransform>()->setLocalEulerAngles({0, 0, 33});
    Image& radial = image({100, 40}, {45, 45}, Color::rgba8(255, 255, 255, 200));
    radial.setSprite(Sprite::whole(tex));
    radial.setType(ImageType::Filled);
    radial.setFillMethod(FillMethod::Radial360);
    radial.setFillAmount(0.7f);
    Image& panel = image({75, 110}, {90, 47.5f}, Color{0.2f, 0.7f, 0.3f, 0.8f});
    panel.setCornerRadius(14);
    // The scaled size is 101.7 x about 43.2 pixels, so edges fall between pixels and their
    // blending is compared as well.
    panel.get<RectTransform>()->setLocalScale({1.13f, 0.91f, 1});
    Image& masked = image({110, 140}, {30, 20}, kBlue);
    masked.object().add<Mask>();
    image({110, 140}, {60, 50}, kRed, &masked.object()).setSprite(Sprite::whole(tex));
    for (float scale : {1.0f, 1.37f}) {
        auto& label = createElement(app, "L", canvas.object(), {-20, scale > 1 ? -40.0f : 20.0f}, {110, 30}).object().add<Label>();
        label.setFont(app.service<FontLibrary>().fixedAdvance());
        label.setFontSize(18);
        label.setText("Band edges");
        label.get<RectTransform>()->setLocalScale({scale, scale, 1});
    }

    Renderer whole(app);
    // 1000 rows exceed the 170 of the screen, so a single band on a single thread paints the
    // reference.
    whole.setBandRows(1000);
    whole.setPaintThreads(1);
    const Texture& want = whole.drawFrame();
    // Painted again and again with a colour that comes back, so that the composed pictures go
    // from composed alone to kept to found in the cache, on one thread and on several.
    for (int threads : {1, 4})
        for (int rows : {1, 7, 64}) {
            // Each combination starts with a new renderer, so the cache hits counted at the end
            // are its own.
            Renderer banded(app);
            banded.setBandRows(rows);
            banded.setPaintThreads(threads);
            for (int frame = 0; frame < 5; ++frame) {
                // Even frames use the colour the panel had when the reference was drawn, so the
                // two literals must stay equal. Frames 0, 2 and 4 are compared; the red ones
                // between force a repaint.
                panel.setColor(frame % 2 ? kRed : Color{0.2f, 0.7f, 0.3f, 0.8f});
                const Texture& got = banded.drawFrame();
                if (frame % 2 == 0) {
                    EXPECT_TRUE(got.pixels() == want.pixels()) << "bands of " << rows << " rows on " << threads << " threads, frame " << frame;
                }
            }
            // Without a hit the frames above would have matched without ever using a cached
            // picture.
            EXPECT_GT(banded.drawCache().hits(), 0u) << "bands of " << rows << " rows on " << threads << " threads";
        }
}

}  // namespace
}  // namespace qb
