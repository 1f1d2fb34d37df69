/*
 * Checks PictureCodec by sending small textures through encoding and decoding and comparing the
 * pixels that come back. PNG output is also compared byte for byte with the file SDL_image writes
 * from the same pixels, which passes through a scratch file in the test's binary directory. JPEG
 * and TGA are tested for decoding alone, one from a file saved by SDL_image and one from bytes
 * built by hand. Further tests feed in broken input and look at sprites made over a texture. The
 * SDL surfaces borrow a texture's memory, so the texture has to outlive its surface.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "platform/render/PictureCodec.h"
#include "tests/support/TestSupport.h"

namespace qb {
namespace {

// Six different pixels with alphas of 0, 4, 128 and 255. The one with alpha 0 still carries a
// colour, so a round trip that cleared or premultiplied hidden colour would show.
Texture checker() {
    Texture t(3, 2);
    t.setPixel(0, 0, Color::rgba8(255, 0, 0));
    t.setPixel(1, 0, Color::rgba8(0, 255, 0, 128));
    t.setPixel(2, 0, Color::rgba8(0, 0, 255));
    t.setPixel(0, 1, Color::rgba8(10, 20, 30, 0));
    t.setPixel(1, 1, Color::rgba8(255, 255, 255));
    t.setPixel(2, 1, Color::rgba8(1, 2, 3, 4));
    return t;
}

TEST(PictureCodec, PngRoundTripKeepsEveryPixel) {
    Texture t = checker();
    auto png = PictureCodec::encodePng(t);
    // A PNG starts with an eight-byte signature whose second byte is P. Asserting more than eight
    // bytes makes the index below valid and shows that something follows the signature.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    TexturePtr back = PictureCodec::decode(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 3);
    EXPECT_EQ(back->height(), 2);
    EXPECT_EQ(back->pixels(), t.pixels());
    EXPECT_FALSE(back->readable()) << "decoded pictures are copied before reading";
    TexturePtr copy = PictureCodec::readableCopy(*back);
    EXPECT_TRUE(copy->readable());
    EXPECT_EQ(copy->pixels(), t.pixels());
}

// What the picture library's own PNG writer makes of the same pixels.
std::vector<std::uint8_t> libraryPng(const Texture& t) {
    // The surface points at the texture's own pixels, with rows of width * 4 bytes. The cast is
    // needed because SDL takes a mutable pointer; saving just reads, and freeing the surface
    // leaves the pixels alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(t.data()), t.width(), t.height(), 32,
                                                        t.width() * 4, SDL_PIXELFORMAT_RGBA32);
    std::vector<std::uint8_t> out;
    // Failure gives an empty vector, here and when saving fails. The caller has already asserted
    // that its own bytes are not empty, so the comparison then fails instead of passing by
    // accident.
    if (!s) return out;
    const auto path = test::binaryDir() / "library-writer.png";
    if (IMG_SavePNG(s, path.string().c_str()) == 0) {
        std::ifstream in(path, std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(in), {});
    }
    SDL_FreeSurface(s);
    return out;
}

// Screen-sized pictures are written by the codec's own writer, byte for byte the file the
// picture library writes: flat areas, smooth ramps (each filter wins somewhere), noise, widths
// that are not multiples of anything, and sizes on both sides of where the library is used.
TEST(PictureCodec, PngBytesAreTheLibraryWritersForEveryKindOfPicture) {
    struct Case {
        const char* what;
        int width, height;
        std::function<Color(int x, int y)> at;
    };
    std::uint32_t seed = 7;
    // The state is captured by reference, so each call moves it on. The order in which the four
    // arguments of one colour are evaluated is up to the compiler, but both writers receive the
    // finished texture, so the comparison does not depend on it.
    auto noise = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    };
    const std::vector<Case> cases = {
        {"flat, one colour", 200, 120, [](int, int) { return Color::rgba8(30, 60, 90); }},
        {"ramps across and down", 301, 97,
         [](int x, int y) { return Color::rgba8(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 3), static_cast<std::uint8_t>(x + y), 255); }},
        {"panels with soft edges and see-through corners", 257, 133,
         [](int x, int y) {
             // Panels of 40 by 30 pixels alternate like a chessboard, and the first three columns
             // of each are half transparent.
             const bool inside = (x / 40 + y / 30) % 2 == 0;
             return Color::rgba8(inside ? 240 : 20, static_cast<std::uint8_t>((x * 7) % 256), inside ? 40 : 200,
                                 static_cast<std::uint8_t>(x % 40 < 3 ? 128 : 255));
         }},
        {"noise", 160, 90, [&](int, int) { return Color::rgba8(noise(), noise(), noise(), noise()); }},
        {"narrow and tall", 5, 1200, [](int x, int y) { return Color::rgba8(static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x * 50), 7, 255); }},
        {"just over the library's size", 17, 240, [](int x, int y) { return Color::rgba8(static_cast<std::uint8_t>(x * y), 3, 200, 255); }},
        {"small: the library's own", 16, 16, [](int x, int y) { return Color::rgba8(static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 0, 255); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture t(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) t.setPixel(x, y, c.at(x, y));
        const auto ours = PictureCodec::encodePng(t);
        ASSERT_FALSE(ours.empty());
        // Comparing inside EXPECT_TRUE keeps a failure message down to the byte count instead of
        // listing the file contents.
        EXPECT_TRUE(ours == libraryPng(t)) << ours.size() << " bytes";
        // Decoding as well shows that the bytes hold the right picture, not merely the same one as
        // the library's.
        TexturePtr back = PictureCodec::decode(ours);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pixels(), t.pixels());
    }
}

TEST(PictureCodec, JpegAndTgaDecode) {
    // A JPEG written by SDL2_image: colours come back close (lossy).
    Texture big(16, 16, Color::rgba8(200, 40, 40));
    // A row is 16 pixels of 4 bytes, hence the pitch of 64. The surface reads the memory of big
    // until it is freed.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(big.data(), 16, 16, 32, 64, SDL_PIXELFORMAT_RGBA32);
    test::TempDir dir;
    std::string jpg = dir.str() + "/p.jpg";
    ASSERT_EQ(IMG_SaveJPG(s, jpg.c_str(), 90), 0);
    SDL_FreeSurface(s);
    TexturePtr j = PictureCodec::decodeFile(jpg);
    ASSERT_TRUE(j);
    Color c = j->pixel(8, 8);
    // The channels are fractions from 0 to 1, so they are scaled to 255 before allowing a loss of
    // 8 steps.
    EXPECT_NEAR(c.r * 255, 200, 8);
    EXPECT_NEAR(c.g * 255, 40, 8);

    // An uncompressed 24-bit TGA, 2 x 1, bottom-up, BGR.
    std::vector<std::uint8_t> tga(18, 0);
    // The 18-byte header is zero except for the type (uncompressed true colour), the low bytes of
    // width and height, and the bits per pixel. The zero left in the last byte means that rows run
    // from the bottom up.
    tga[2] = 2;
    tga[12] = 2;
    tga[14] = 1;
    tga[16] = 24;
    for (std::uint8_t b : {0, 0, 255, 255, 0, 0}) tga.push_back(b);  // red, then blue
    TexturePtr t = PictureCodec::decode(tga);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixel(0, 0), Color::rgba8(255, 0, 0));
    EXPECT_EQ(t->pixel(1, 0), Color::rgba8(0, 0, 255));
}

TEST(PictureCodec, BadInputIsAReportedFailure) {
    std::string error;
    EXPECT_FALSE(PictureCodec::decode(std::vector<std::uint8_t>{}, &error));
    EXPECT_FALSE(error.empty());
    std::vector<std::uint8_t> junk{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(PictureCodec::decode(junk, &error));
    auto png = PictureCodec::encodePng(checker());
    // Half of the file still begins with a whole PNG signature, so the failure has to come from
    // the missing data and not from an unknown format.
    png.resize(png.size() / 2);  // cut short
    EXPECT_FALSE(PictureCodec::decode(png, &error));
    EXPECT_FALSE(PictureCodec::decodeFile("/nonexistent/x.png", &error));
    EXPECT_TRUE(PictureCodec::encodePng(Texture{}).empty());
    EXPECT_FALSE(PictureCodec::savePng(checker(), "/nonexistent/dir/x.png", &error));

    // A failed load into an existing texture leaves it as it was.
    Texture keep(2, 2, Color::white());
    EXPECT_FALSE(PictureCodec::loadInto(keep, junk));
    EXPECT_EQ(keep.width(), 2);
    // The same texture then takes a good picture and changes from 2 to 3 pixels wide, so a failed
    // load does not stop a later one.
    EXPECT_TRUE(PictureCodec::loadInto(keep, PictureCodec::encodePng(checker())));
    EXPECT_EQ(keep.width(), 3);
}

TEST(PictureCodec, SpritesCoverARectOfTheTexture) {
    auto tex = std::make_shared<Texture>(checker());
    SpritePtr whole = PictureCodec::spriteOf(tex);
    EXPECT_EQ(whole->rect(), (Rect{0, 0, 3, 2}));
    EXPECT_EQ(whole->pivot(), (Vec2{0.5f, 0.5f}));
    // Three texels give a width of 0.03, so spriteOf counts a hundred texels to one unit, the same
    // figure passed to create below.
    EXPECT_FLOAT_EQ(whole->bounds().x, 0.03f);
    SpritePtr left = Sprite::create(tex, {0, 0, 1, 2}, {0.5f, 0.5f}, 100);
    EXPECT_EQ(left->rect().width, 1);
    // The sprite must refer to the very same texture object, not to a copy with equal pixels.
    EXPECT_EQ(left->texture(), tex);
}

}  // namespace
}  // namespace qb
