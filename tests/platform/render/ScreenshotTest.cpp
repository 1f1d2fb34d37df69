// A small screen drawn off-screen and saved: a rounded panel, an image from a generated PNG, a
// Latin label and an Arabic label (shaped, in visual order). The saved PNG is decoded again and
// the widgets' areas are checked for their colours.
#include <gtest/gtest.h>

#include <unicode/ushape.h>
#include <unicode/ustring.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include "platform/render/PictureCodec.h"
#include "platform/render/Renderer.h"
#include "platform/runtime/App.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiObjects.h"
#include "tests/support/TestSupport.h"

namespace qb {
namespace {

// Arabic letters in visual order with their contextual forms, as the game's shaping step hands
// them to a label.
std::string shapeArabic(const std::u16string& logical) {
    UErrorCode st = U_ZERO_ERROR;
    std::u16string out(logical.size() * 2 + 8, u'\0');
    int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(logical.data()), static_cast<int32_t>(logical.size()),
                              reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                              U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL, &st);
    out.resize(static_cast<std::size_t>(n));
    std::u16string visual(out.rbegin(), out.rend());  // one word, right to left
    std::string utf8(visual.size() * 3 + 4, '\0');
    int32_t len = 0;
    st = U_ZERO_ERROR;
    u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &len, reinterpret_cast<const UChar*>(visual.data()),
                static_cast<int32_t>(visual.size()), &st);
    utf8.resize(static_cast<std::size_t>(len));
    return utf8;
}

struct Box {
    int x0, y0, x1, y1;  // pixel rows from the top
};

// Counts pixels in a box of the picture that are close to a colour.
int countNear(const Texture& t, Box b, Color c, int tolerance = 24) {
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            Color p = t.pixel(x, y);
            auto near = [&](float a, float e) { return std::abs(a * 255 - e * 255) <= static_cast<float>(tolerance); };
            if (near(p.r, c.r) && near(p.g, c.g) && near(p.b, c.b)) ++n;
        }
    return n;
}

TEST(Screenshot, SmallScreenDrawsItsWidgetsAndSavesAPng) {
    App app(AppOptions{.name = "shot"});
    app.screen().width = 320;
    app.screen().height = 240;

    // A generated picture: left half red, right half blue, as PNG bytes.
    Texture pic(40, 20, Color::rgba8(220, 30, 30));
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) pic.setPixel(x, y, Color::rgba8(30, 60, 220));
    std::vector<std::uint8_t> png = PictureCodec::encodePng(pic);
    ASSERT_FALSE(png.empty());
    TexturePtr decoded = PictureCodec::decode(png);
    ASSERT_TRUE(decoded);

    Canvas& canvas = createCanvas(app, "Canvas", {320, 240});
    SceneObject& root = canvas.object();

    // Panel: a rounded grey rectangle covering the left 200 x 200 (from (10, 20) bottom-left).
    RectTransform& panel = createElement(app, "Panel", root, {110, 120}, {200, 200}, {0, 0}, {0, 0});
    auto& pimg = panel.object().add<Image>();
    pimg.setColor(Color::rgba8(90, 90, 90));
    pimg.setCornerRadius(16);

    // The picture at 80 x 40 inside the panel near its top.
    RectTransform& photo = createElement(app, "Photo", panel.object(), {0, 60}, {80, 40});
    auto& img = photo.object().add<Image>();
    img.setSprite(Sprite::whole(decoded));

    FontPtr font = app.service<FontLibrary>().defaultFont();
    ASSERT_NE(font->name(), "fixed-advance") << "the Noto fonts are needed for this test";

    RectTransform& latin = createElement(app, "Latin", panel.object(), {0, -10}, {180, 40});
    auto& ll = latin.object().add<Label>();
    ll.setText("Hello");
    ll.setFontSize(28);
    ll.setColor(Color::rgba8(255, 230, 0));
    ll.setAlignment(TextAnchor::MiddleCenter);

    RectTransform& arabic = createElement(app, "Arabic", panel.object(), {0, -60}, {180, 40});
    auto& al = arabic.object().add<Label>();
    al.setText(shapeArabic(u"\u0645\u0631\u062D\u0628\u0627"));  // "marhaba"
    al.setFontSize(28);
    al.setColor(Color::rgba8(0, 230, 120));
    al.setAlignment(TextAnchor::MiddleCenter);

    // A right-hand strip: a plain white image.
    RectTransform& strip = createElement(app, "Strip", root, {-40, 0}, {40, 0}, {1, 0}, {1, 1});
    strip.object().add<Image>().setColor(Color::white());

    auto path = (test::binaryDir() / "screenshots").string();
    std::filesystem::create_directories(path);
    path += "/small_screen.png";
    ASSERT_TRUE(app.service<Renderer>().saveScreenshot(path));

    TexturePtr shot = PictureCodec::decodeFile(path);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 320);
    EXPECT_EQ(shot->height(), 240);

    // Rows from the top: the panel spans y 20..220 from the bottom, so rows 20..220.
    Color grey = Color::rgba8(90, 90, 90);
    EXPECT_GT(countNear(*shot, {20, 150, 40, 160}, grey), 190) << "panel body";
    EXPECT_EQ(countNear(*shot, {10, 20, 13, 23}, grey), 0) << "the rounded corner leaves the screen's black";
    EXPECT_EQ(countNear(*shot, {0, 0, 320, 10}, grey), 0) << "nothing above the panel";
    // The picture: centre (110, 180) from the bottom -> row 60; 80 x 40; red left, blue right.
    EXPECT_GT(countNear(*shot, {75, 45, 105, 75}, Color::rgba8(220, 30, 30)), 800);
    EXPECT_GT(countNear(*shot, {115, 45, 145, 75}, Color::rgba8(30, 60, 220)), 800);
    // Labels: some pixels of their colours inside their boxes, none outside the panel.
    Box latinBox{20, 110, 200, 150}, arabicBox{20, 160, 200, 200};
    EXPECT_GT(countNear(*shot, latinBox, Color::rgba8(255, 230, 0), 40), 60);
    EXPECT_GT(countNear(*shot, arabicBox, Color::rgba8(0, 230, 120), 40), 60);
    EXPECT_EQ(countNear(*shot, arabicBox, Color::rgba8(255, 230, 0), 40), 0);
    // The strip covers x 260..300 on every row.
    EXPECT_EQ(countNear(*shot, {262, 0, 298, 240}, Color::white(), 8), 36 * 240);
}

}  // namespace
}  // namespace qb

namespace qb {
namespace {

// A screenshot written on another thread is the picture of the moment it was asked for, byte
// for byte what the synchronous one writes, even when the screen changes right after; a path
// that cannot be written is a false result.
TEST(Screenshot, InTheBackgroundWritesThePictureOfTheMomentItWasAskedFor) {
    App app(AppOptions{.name = "shot", .consoleLogLevel = "off"});
    app.screen().width = 64;
    app.screen().height = 48;
    Canvas& canvas = createCanvas(app, "Canvas", {64, 48});
    auto& img = createElement(app, "I", canvas.object(), {}, {30, 20}).object().add<Image>();
    img.setColor(Color::rgba8(200, 40, 40));
    auto dir = test::binaryDir() / "screenshots";
    std::filesystem::create_directories(dir);
    auto& r = app.service<Renderer>();
    ASSERT_TRUE(r.saveScreenshot((dir / "now.png").string()));
    auto later = r.saveScreenshotInBackground((dir / "background.png").string());
    img.setColor(Color::rgba8(40, 200, 40));
    r.drawFrame();
    ASSERT_TRUE(later.get());
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(dir / "now.png"), read(dir / "background.png"));
    EXPECT_FALSE(r.saveScreenshotInBackground((dir / "no-such-folder" / "x.png").string()).get());
}

// Pictures in the background reuse the buffers of those written before: several in flight at
// once, of other sizes and contents than the ones before them, each is still its own moment.
TEST(Screenshot, PicturesInTheBackgroundOneAfterAnotherEachKeepTheirOwnMoment) {
    App app(AppOptions{.name = "shots", .consoleLogLevel = "off"});
    Canvas& canvas = createCanvas(app, "Canvas", {64, 48});
    auto& img = createElement(app, "I", canvas.object(), {}, {30, 20}).object().add<Image>();
    auto dir = test::binaryDir() / "screenshots-reused";
    std::filesystem::create_directories(dir);
    auto& r = app.service<Renderer>();
    struct Moment {
        int width, height;
        Color color;
    };
    const std::vector<Moment> moments = {
        {64, 48, Color::rgba8(200, 40, 40)}, {64, 48, Color::rgba8(40, 200, 40)}, {32, 24, Color::rgba8(40, 40, 200)},
        {64, 48, Color::rgba8(200, 200, 40)}, {64, 48, Color::rgba8(40, 200, 200)},
    };
    auto read = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    for (int round = 0; round < 2; ++round) {  // the second round finds buffers to reuse
        std::vector<std::future<bool>> pending;
        for (std::size_t i = 0; i < moments.size(); ++i) {
            app.screen().width = moments[i].width;
            app.screen().height = moments[i].height;
            img.setColor(moments[i].color);
            const std::string name = std::to_string(round) + "-" + std::to_string(i);
            ASSERT_TRUE(r.saveScreenshot((dir / (name + "-now.png")).string()));
            pending.push_back(r.saveScreenshotInBackground((dir / (name + "-later.png")).string()));
            if (i % 2 == 1) {  // one written meanwhile gives its buffer back
                ASSERT_TRUE(pending.front().get());
                pending.erase(pending.begin());
            }
        }
        for (auto& p : pending) ASSERT_TRUE(p.get());
        for (std::size_t i = 0; i < moments.size(); ++i) {
            const std::string name = std::to_string(round) + "-" + std::to_string(i);
            EXPECT_EQ(read(dir / (name + "-now.png")), read(dir / (name + "-later.png"))) << name;
        }
    }
}

}  // namespace
}  // namespace qb
