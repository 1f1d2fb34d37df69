// Composed element pictures: the same pixels with and without the cache, wherever a clip cuts
// them and at whichever whole pixel they sit; a kept picture is never used once what it shows
// has changed; and the cache stays within its bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/DrawCache.h"
#include "platform/render/Rasterizer.h"

namespace qb {
namespace {

constexpr int kSize = 96;
// Turns y-up drawing coordinates into pixel rows: y becomes 96 - y, so y 0 lies on the bottom edge
// of the frame and y 96 on the top edge.
const Affine kFlip{1, 0, 0, -1, 0, kSize};

// Sharp steps and translucent texels, so a misplaced or stale read shows.
TexturePtr pattern(int w, int h, std::uint32_t seed) {
    auto t = std::make_shared<Texture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps by definition, so one seed gives the same texels on every
            // platform. The byte is taken from bits 16 to 23 because the low bits of such a
            // generator repeat after very few steps.
            seed = seed * 1103515245u + 12345u;
            auto v = static_cast<int>((seed >> 16) & 255);
            // Diagonals where x + y is a multiple of 3 get alpha 90 and the rest are opaque, so
            // neighbouring texels differ in opacity as well as in colour.
            t->setPixel(x, y, Color::rgba8(v, (x * 37) & 255, (y * 53) & 255, (x + y) % 3 ? 255 : 90));
        }
    return t;
}

// An opaque background with a gradient, so blending over it shows.
Texture background() {
    Texture t(kSize, kSize);
    // Over 96 pixels red climbs from 0 to 190 and green falls from 255 to 65, so neither needs a
    // mask. The product x * y outgrows a byte and is masked, which makes blue wrap.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) t.setPixel(x, y, Color::rgba8(x * 2, 255 - y * 2, (x * y) & 255));
    return t;
}

// Draws with m placed after a shift by whole pixels (dx, dy), through clip, into a fresh frame.
using Draw = std::function<void(Rasterizer&, const Affine& m)>;

// A null cache draws straight, which is how the tests get their reference picture. The frame
// starts as a copy of under, so calls share nothing except the cache passed in.
Texture paint(const Draw& draw, DrawCache* cache, PixelRect clip = {0, 0, kSize, kSize}, int dx = 0, int dy = 0,
              const Texture& under = background()) {
    Texture t = under;
    Rasterizer r(t, cache);
    r.setClip(clip);
    // The flip acts first and the shift second, so dx and dy count in frame pixels: a dy of -5
    // moves the drawing five rows up.
    draw(r, Affine::translate(static_cast<float>(dx), static_cast<float>(dy)) * kFlip);
    return t;
}

struct Case {
    std::string name;
    Draw draw;
};

// The lambdas capture by value, so each holds its own reference to the texture and its own copy of
// the rectangle and tint. The cases therefore stay valid after this function returns.
std::vector<Case> draws(const TexturePtr& tex) {
    const Rect whole{0, 0, 16, 12};
    const Color tint = Color::rgba8(255, 200, 120, 230);
    return {
        {"texture enlarged off the pixel grid, tinted", [=](Rasterizer& r, const Affine& m) { r.drawTexture(m, {10.3f, 20.7f, 61, 47}, *tex, whole, tint); }},
        {"texture shrunk", [=](Rasterizer& r, const Affine& m) { r.drawTexture(m, {7, 9, 11, 7}, *tex, whole, Color::white()); }},
        {"texture texel for pixel", [=](Rasterizer& r, const Affine& m) { r.drawTexture(m, {30, 30, 16, 12}, *tex, whole, Color::white()); }},
        {"texture mirrored",
         [=](Rasterizer& r, const Affine& m) {
             // The added transform sends x to 80 - x, so the rectangle from 4.5 to 36.5 lands
             // mirrored on 43.5 to 75.5, still inside the frame and still off the pixel grid.
             r.drawTexture(m * Affine::translate(80, 0) * Affine::scale(-1, 1), {4.5f, 4, 32, 24}, *tex, whole, Color::white());
         }},
        {"sliced, scaled borders, translucent tint",
         [=](Rasterizer& r, const Affine& m) { r.drawSliced(m, {6.5f, 5.25f, 70, 61}, *tex, whole, {4, 3, 5, 2}, 1.7f, {1, 1, 1, 0.6f}); }},
        {"sliced, borders wider than the rectangle",
         [=](Rasterizer& r, const Affine& m) { r.drawSliced(m, {16, 15, 7, 4}, *tex, whole, {4, 3, 5, 2}, 1, Color::white()); }},
        {"rounded, translucent, off the pixel grid",
         [=](Rasterizer& r, const Affine& m) { r.fillRect(m, {4.6f, 3.3f, 57, 71}, Color{1, 0.5f, 0, 0.6f}, 20); }},
        {"rounded and scaled", [=](Rasterizer& r, const Affine& m) { r.fillRect(m * Affine::scale(2, 1.5f), {2, 2, 30, 40}, Color::white(), 6); }},
    };
}

TEST(DrawCache, APictureIsTheSameDrawnStraightKeptOrFoundCutByAClipOrMovedByWholePixels) {
    const TexturePtr tex = pattern(16, 12, 7);
    for (const Case& c : draws(tex)) {
        const Texture straight = paint(c.draw, nullptr);
        // A new cache for each case, so the hit and size checks below count this drawing alone.
        DrawCache cache;
        // Asked once (not kept), twice (kept as it is composed), then found.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(paint(c.draw, &cache).pixels() == straight.pixels()) << c.name << ", draw " << i;
        EXPECT_GT(cache.hits(), 0u) << c.name << ": the third draw did not use the kept picture";
        // Three draws of the same thing at the same place must share one entry. A second entry
        // would mean that the key took in something that does not affect the picture.
        EXPECT_EQ(cache.size(), 1u) << c.name;

        const PixelRect clip{13, 29, 51, 60};
        // The first pass clips a straight draw. The second clips through the cache that was filled
        // by unclipped draws, so a picture kept whole must also come out right when cut. The cast
        // gives both list elements one type, which the braced list needs.
        for (DrawCache* with : {static_cast<DrawCache*>(nullptr), &cache}) {
            const Texture cut = paint(c.draw, with, clip), bg = background();
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    // The clip is half-open: column 13 is inside and column 51 is outside, which
                    // leaves 38 by 31 pixels.
                    bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
                    // Outside the clip the frame must still hold the bare background, so a draw
                    // that spills over the edge fails here too.
                    ASSERT_EQ(cut.pixel(x, y), (inside ? straight : bg).pixel(x, y)) << c.name << ": clipped, at " << x << ", " << y;
                }
        }

        // Over one colour, so that only the drawing moves.
        const int dx = 7, dy = -5;
        const PixelRect all{0, 0, kSize, kSize};
        const Texture plain(kSize, kSize, Color::rgba8(40, 60, 90));
        // Both frames go through the cache that already holds this drawing, and both start from
        // the same flat colour. With the gradient beneath, translucent pixels would differ after a
        // move even if the drawing were right.
        const Texture here = paint(c.draw, &cache, all, 0, 0, plain), moved = paint(c.draw, &cache, all, dx, dy, plain);
        // The margin of ten keeps the shifted reads in the frame: x + 7 reaches at most 92 and y -
        // 5 goes no lower than 5.
        for (int y = 10; y < kSize - 10; ++y)
            for (int x = 10; x < kSize - 10; ++x)
                ASSERT_EQ(moved.pixel(x + dx, y + dy), here.pixel(x, y)) << c.name << ": moved, at " << x << ", " << y;
    }
}

// Everything a kept picture shows, changed after it was kept: the next draw through the cache
// is what a draw without one gives, and not the old picture.
TEST(DrawCache, AKeptPictureIsNotUsedOnceWhatItShowsHasChanged) {
    // Holds what the picture depends on, so that each change below can alter one thing and leave
    // the rest as it was.
    struct Scene {
        TexturePtr tex = pattern(16, 12, 3);
        Rect r{10.25f, 12.5f, 50, 40};
        float scale = 1;
        float shift = 0;
        Color tint = Color::white();
        bool sliced = false;
        void draw(Rasterizer& rz, const Affine& m) const {
            // Scaling acts before the shift, so the shift is not multiplied by the scale: 0.4
            // stays 0.4 of a pixel.
            Affine at = m * Affine::translate(shift, 0) * Affine::scale(scale, scale);
            if (sliced) rz.drawSliced(at, r, *tex, {0, 0, 16, 12}, {4, 3, 4, 3}, 1, tint);
            else rz.drawTexture(at, r, *tex, {0, 0, 16, 12}, tint);
        }
    };
    struct Change {
        const char* name;
        std::function<void(Scene&)> apply;
    };
    const Change changes[] = {
        {"a texel of the texture", [](Scene& s) { s.tex->setPixel(5, 5, Color::rgba8(0, 255, 255)); }},
        {"the texture's pixels written at once", [](Scene& s) {
             // Flipping every bit changes the byte whatever it held. The write goes through the
             // raw pointer, so it is followed by touch(), a call that the setPixel case above does
             // without.
             s.tex->data()[0] ^= 0xff;
             s.tex->touch();
         }},
        {"another texture of the same size", [](Scene& s) { s.tex = pattern(16, 12, 99); }},
        {"the rectangle's size", [](Scene& s) { s.r.width = 44; }},
        {"the scale", [](Scene& s) { s.scale = 1.25f; }},
        {"the phase by a fraction of a pixel", [](Scene& s) { s.shift = 0.4f; }},
        {"the tint", [](Scene& s) { s.tint = Color::rgba8(255, 0, 0, 128); }},
    };
    for (bool sliced : {false, true})
        for (const Change& c : changes) {
            Scene scene;
            scene.sliced = sliced;
            DrawCache cache;
            // Scene is captured by reference, so the same lambda draws the old state before apply
            // and the new state after it.
            auto draw = [&](DrawCache* with) { return paint([&](Rasterizer& r, const Affine& m) { scene.draw(r, m); }, with); };
            const Texture before = draw(nullptr);
            // The first draw is not kept, the second is kept and the third is found, so a picture
            // of the old state is in the cache before the change.
            for (int i = 0; i < 3; ++i) draw(&cache);
            ASSERT_GT(cache.hits(), 0u) << c.name;
            c.apply(scene);
            const Texture want = draw(nullptr);
            // Guards the test itself: if the change did not alter the pixels, a stale picture
            // would pass the comparison below unnoticed.
            ASSERT_FALSE(want.pixels() == before.pixels()) << c.name << ": the change shows nothing";
            // Three draws again, so the changed scene is checked when first asked for, when kept
            // and when found.
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(draw(&cache).pixels() == want.pixels()) << c.name << (sliced ? ", sliced" : "") << ", draw " << i;
        }
}

TEST(DrawCache, KeepsPicturesFromTheirSecondAskWithinItsBytesLeastRecentlyUsedOutFirst) {
    constexpr int side = 32;  // 4 KiB a picture
    constexpr std::size_t picture = side * side * 4;
    // A picture takes 32 * 32 * 4 = 4096 bytes and the cap is 16384, so four fit exactly and each
    // is exactly a quarter of the cap, the largest size still accepted.
    DrawCache cache(4 * picture);
    // Keys differ in content alone; the other fields keep their defaults.
    auto key = [](std::uint64_t n) {
        ElementKey k;
        k.content = n;
        return k;
    };
    // Makes sure that a picture is kept, whether or not its key was asked for before: a new key
    // gets null from the first call and its picture from the second.
    auto keep = [&](std::uint64_t n) {
        if (cache.keep(key(n), side, side)) return true;
        return cache.keep(key(n), side, side) != nullptr;
    };

    EXPECT_EQ(cache.keep(key(1), side, side), nullptr) << "kept at its first ask";
    DrawCache::Picture* p = cache.keep(key(1), side, side);
    ASSERT_NE(p, nullptr) << "not kept at its second ask";
    EXPECT_EQ(p->pixels.size(), picture);
    EXPECT_EQ(cache.find(key(1)), p);
    EXPECT_EQ(cache.find(key(2)), nullptr);

    // Together with picture 1 these fill the cap to the last byte, so the next one kept must push
    // something out.
    for (std::uint64_t n = 2; n <= 4; ++n) ASSERT_TRUE(keep(n));
    EXPECT_EQ(cache.bytes(), 4 * picture);
    ASSERT_NE(cache.find(key(1)), nullptr);  // 1 is now the most recently used, 2 the least
    ASSERT_TRUE(keep(5));
    EXPECT_EQ(cache.find(key(2)), nullptr) << "the least recently used is still kept";
    for (std::uint64_t n : {1, 3, 4, 5}) EXPECT_NE(cache.find(key(n)), nullptr) << n;
    EXPECT_LE(cache.bytes(), cache.byteCap());

    // Forty new pictures, ten times what fits, must leave the cache full but not over: exactly
    // four remain, so it drops no more than it has to.
    for (std::uint64_t n = 10; n < 50; ++n) keep(n);
    EXPECT_LE(cache.bytes(), cache.byteCap());
    EXPECT_EQ(cache.size(), 4u);

    // At 64 by 32 the picture takes 8192 bytes, half the cap. It is refused on the second and
    // third ask too, where a smaller one would be kept.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.keep(key(200), side * 2, side), nullptr) << "a picture over a quarter of the cap";

    // Lowering the cap must push pictures out at once, since the bytes are read with no keep or
    // find in between.
    cache.setByteCap(picture);
    EXPECT_LE(cache.bytes(), picture);
    cache.clear();
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace qb
