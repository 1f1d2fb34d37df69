// The rasteriser's whole-row paths (solid spans, stepped texel runs, texel-for-pixel copies)
// against its pixel-by-pixel path, which a fill mask that shows everything takes: both must
// paint the same picture, whatever the scale, offset, mirroring, corners, slicing or clip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/render/Rasterizer.h"

namespace qb {
namespace {

constexpr int kSize = 64;

// A picture with sharp steps and translucent texels, so misplaced reads show.
Texture pattern(int w, int h) {
    Texture t(w, h);
    std::uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The seed is fixed and unsigned overflow wraps, so each run reads the same texels.
            seed = seed * 1103515245u + 12345u;
            auto v = static_cast<int>((seed >> 16) & 255);
            t.setPixel(x, y, Color::rgba8(v, (x * 37) & 255, (y * 53) & 255, (x + y) % 3 ? 255 : 90));
        }
    return t;
}

using Draw = std::function<void(Rasterizer&, const FillMask*)>;

// A case draws through whichever rasteriser and mask it is handed, so one lambda serves both
// paths.
struct Case {
    std::string name;
    Draw draw;
};

// Pixels flipped to y up, like the renderer's.
const Affine kFlip{1, 0, 0, -1, 0, kSize};

TEST(RasterRows, RowPathsPaintWhatThePixelPathPaints) {
    const Texture tex = pattern(16, 12);
    const Rect whole{0, 0, 16, 12};
    const Color tint = Color::rgba8(255, 200, 120, 230);
    // Cases that use the texture capture it by reference along with the rectangle and tint. That
    // holds because these locals live as long as the array.
    const Case cases[] = {
        {"opaque fill", [](Rasterizer& r, const FillMask* f) { r.fillRect(kFlip, {3.3f, 5.6f, 40, 31.2f}, Color::rgba8(20, 200, 90), 0, f); }},
        {"translucent fill",
         [](Rasterizer& r, const FillMask* f) { r.fillRect(kFlip, {3, 5, 40, 31}, Color{0.2f, 0.5f, 0.9f, 0.4f}, 0, f); }},
        {"rounded", [](Rasterizer& r, const FillMask* f) { r.fillRect(kFlip, {4, 4, 50, 40}, Color::rgba8(250, 30, 30), 12, f); }},
        {"rounded, translucent, off the pixel grid",
         [](Rasterizer& r, const FillMask* f) { r.fillRect(kFlip, {4.5f, 3.25f, 37, 51}, Color{1, 1, 0, 0.6f}, 30, f); }},
        {"rounded and scaled",
         [](Rasterizer& r, const FillMask* f) { r.fillRect(kFlip * Affine::scale(2, 1.5f), {2, 2, 20, 30}, Color::white(), 6, f); }},
        {"texture, texel for pixel",
         [&](Rasterizer& r, const FillMask* f) { r.drawTexture(kFlip, {10, 20, 16, 12}, tex, whole, Color::white(), f); }},
        {"texture, part of it, tinted",
         [&](Rasterizer& r, const FillMask* f) { r.drawTexture(kFlip, {5, 5, 8, 6}, tex, {4, 3, 8, 6}, tint, f); }},
        {"texture, half a pixel off",
         [&](Rasterizer& r, const FillMask* f) { r.drawTexture(kFlip, {10.5f, 20.5f, 16, 12}, tex, whole, Color::white(), f); }},
        {"texture, enlarged",
         [&](Rasterizer& r, const FillMask* f) { r.drawTexture(kFlip, {1, 2, 61, 47}, tex, whole, tint, f); }},
        {"texture, shrunk", [&](Rasterizer& r, const FillMask* f) { r.drawTexture(kFlip, {7, 9, 11, 7}, tex, whole, Color::white(), f); }},
        {"texture, mirrored",
         [&](Rasterizer& r, const FillMask* f) {
             // The transform sends x to 60 - x, so the rectangle from 4 to 36 lands mirrored on
             // columns 24 to 55.
             r.drawTexture(kFlip * Affine::translate(60, 0) * Affine::scale(-1, 1), {4, 4, 32, 24}, tex, whole, Color::white(), f);
         }},
        {"texture, clipped",
         [&](Rasterizer& r, const FillMask* f) {
             // Unclipped, the texture would cover columns 5 to 44 and rows 29 to 58; the clip
             // leaves columns 12 to 29 and rows 29 to 39. The clip is set inside the case so that
             // both rasterisers get it, and it ends with them.
             r.setClip({12, 9, 30, 40});
             r.drawTexture(kFlip, {5, 5, 40, 30}, tex, whole, Color::white(), f);
         }},
        {"sliced, borders texel for pixel",
         [&](Rasterizer& r, const FillMask* f) { r.drawSliced(kFlip, {6, 5, 50, 40}, tex, whole, {4, 3, 5, 2}, 1, Color::white(), f); }},
        {"sliced, scaled borders",
         [&](Rasterizer& r, const FillMask* f) { r.drawSliced(kFlip, {6.5f, 5, 50, 41}, tex, whole, {4, 3, 5, 2}, 1.7f, tint, f); }},
        {"sliced, borders wider than the rectangle",
         [&](Rasterizer& r, const FillMask* f) { r.drawSliced(kFlip, {6, 5, 7, 4}, tex, whole, {4, 3, 5, 2}, 1, Color::white(), f); }},
    };
    const FillMask everything{.method = FillMethod::Horizontal, .amount = 1};
    for (const Case& c : cases) {
        // Both targets start from the same flat colour and differ afterwards just by the path that
        // painted them.
        Texture fast(kSize, kSize, Color::rgba8(10, 20, 30)), slow(kSize, kSize, Color::rgba8(10, 20, 30));
        Rasterizer rf(fast), rs(slow);
        c.draw(rf, nullptr);
        c.draw(rs, &everything);
        const Texture untouched(kSize, kSize, Color::rgba8(10, 20, 30));
        int worst = 0, wx = 0, wy = 0, painted = 0;
        for (std::size_t i = 0; i < fast.pixels().size(); ++i) {
            // The bytes are widened to int before the subtraction, so a negative difference
            // reaches abs intact.
            int d = std::abs(fast.pixels()[i] - slow.pixels()[i]);
            // Byte i belongs to pixel i / 4: byte 8332 is pixel 2083, which is column 35 of row
            // 32. The strict comparison keeps the first place where the worst difference occurs.
            if (d > worst) worst = d, wx = static_cast<int>(i / 4) % kSize, wy = static_cast<int>(i / 4) / kSize;
            // Counts changed bytes, not pixels.
            if (fast.pixels()[i] != untouched.pixels()[i]) ++painted;
        }
        // The two paths may round differently, so a byte may differ by up to 3 of its 255 steps; a
        // misplaced texel in this sharp pattern differs by far more.
        EXPECT_LE(worst, 3) << c.name << ": worst at pixel " << wx << ", " << wy;
        // Two blank pictures would agree perfectly, so the case must also have changed something.
        EXPECT_GT(painted, 0) << c.name << ": nothing drawn";
    }
}

TEST(RasterRows, ATextureDrawnTexelForPixelIsCopiedExactly) {
    Texture tex = pattern(16, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            Color c = tex.pixel(x, y);
            // Full alpha makes each texel replace the black beneath it. A translucent one would be
            // mixed with black and could not match the source exactly.
            c.a = 1;
            tex.setPixel(x, y, c);
        }
    Texture target(kSize, kSize, Color::black());
    Rasterizer r(target);
    // The rectangle is as large as the texture and lies on whole pixels, so each texel meets
    // exactly one pixel. It spans y 20 to 32, which the flip turns into rows 32 to 43, with
    // texture row 0 at the top.
    r.drawTexture(kFlip, {10, 20, 16, 12}, tex, {0, 0, 16, 12}, Color::white());
    // The rectangle's top edge is at pixel row 64 - 32.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(target.pixel(10 + x, 32 + y), tex.pixel(x, y)) << x << ", " << y;
    // Column 9 lies just left of the copy and column 26, which is 10 + 16, just right of it. Both
    // must stay black, so the copy is not a pixel too wide on those rows.
    EXPECT_EQ(target.pixel(9, 32), Color::black());
    EXPECT_EQ(target.pixel(26, 43), Color::black());
}

}  // namespace
}  // namespace qb
