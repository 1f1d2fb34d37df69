// The vector row kernels against their scalar twins, byte for byte, over rows that mix the
// cases they treat apart: fully transparent and fully opaque groups of pixels, translucent
// ones, colour above alpha, tails shorter than a vector.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/render/PixelRows.h"

namespace qb::pixelrows {
namespace {

// Runs of one kind of pixel: transparent, opaque, translucent premultiplied, or colour over
// alpha by one (which must saturate alike).
std::vector<std::uint8_t> mixedRow(int n, std::mt19937& rng) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(n) * 4);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), run(1, 9);
    for (int i = 0; i < n;) {
        // Runs of one to nine pixels start at any offset, so some groups that a vector loads
        // together are uniform and others mix kinds.
        int k = kind(rng), len = run(rng);
        // The inner loop advances i itself and stops at the end of the row, so the last run may be
        // cut short.
        for (; len > 0 && i < n; --len, ++i) {
            std::uint8_t* p = &row[static_cast<std::size_t>(i) * 4];
            int a = k == 0 ? 0 : k == 1 ? 255 : byte(rng);
            // Taking the remainder by a + 1 keeps each colour at or below alpha, which
            // premultiplied pixels require: with alpha 100 the result lies between 0 and 100.
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(a == 0 ? 0 : byte(rng) % (a + 1));
            // Kind 3 breaks that rule by one in red, for example red 101 over alpha 100. Alpha 255
            // is left out because 256 does not fit in a byte.
            if (k == 3 && a < 255) p[0] = static_cast<std::uint8_t>(a + 1);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return row;
}

// Any bytes at all, with colour often above alpha, so the two forms must also agree on targets
// that are not valid premultiplied pixels.
std::vector<std::uint8_t> target(int n, std::mt19937& rng) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(n) * 4);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : row) b = static_cast<std::uint8_t>(byte(rng));
    return row;
}

using Blend = void (*)(std::uint8_t*, const std::uint8_t*, int);
using Cover = void (*)(std::uint8_t*, const std::uint8_t*, int, const std::uint8_t (*)[4]);

// The vector forms, by name.
std::vector<std::pair<const char*, Blend>> blends() {
    // Each test that calls blends() runs every entry, so another form of the kernel needs just one
    // more pair here.
    return {{"vector", &blendPremultiplied}};
}

std::vector<std::pair<const char*, Cover>> covers() {
    return {{"vector", &blendCoverage}};
}

TEST(PixelRows, VectorBlendsGiveTheScalarBytes) {
    // The fixed seed makes a failing row come back on the next run with the same standard library.
    std::mt19937 rng(11);
    for (auto [name, blend] : blends())
        for (int n : {0, 1, 3, 4, 5, 8, 9, 17, 64, 203}) {
            auto src = mixedRow(n, rng);
            // Declarators are initialised from left to right, so slow is a copy of the finished
            // fast and both forms blend onto the same bytes.
            auto fast = target(n, rng), slow = fast;
            blend(fast.data(), src.data(), n);
            blendPremultipliedScalar(slow.data(), src.data(), n);
            EXPECT_EQ(fast, slow) << name << ", " << n << " pixels";
        }
    for (int alpha : {0, 1, 77, 254, 255})
        for (int n : {1, 4, 7, 33}) {
            // Colours are fractions of alpha, so the pixel is validly premultiplied: alpha 77
            // gives 38, 77, 25, 77.
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(alpha / 2), static_cast<std::uint8_t>(alpha),
                                        static_cast<std::uint8_t>(alpha / 3), static_cast<std::uint8_t>(alpha)};
            auto fast = target(n, rng), slow = fast;
            blendSolid(fast.data(), n, px);
            blendSolidScalar(slow.data(), n, px);
            EXPECT_EQ(fast, slow) << "solid, alpha " << alpha << ", " << n << " pixels";
        }
    // Glyph coverage: runs of none, full and partial, through an opaque and a translucent colour.
    for (int alpha : {255, 140}) {
        std::uint8_t lut[256][4];
        for (int k = 0; k < 256; ++k) {
            // The table holds the premultiplied colour for each coverage value. With alpha 140,
            // coverage 128 gives 140 * 128 / 255 = 70 for red and alpha and 35 for green; coverage
            // 0 gives a fully transparent entry.
            int a = alpha * k / 255;
            lut[k][0] = static_cast<std::uint8_t>(a);
            lut[k][1] = static_cast<std::uint8_t>(a / 2);
            lut[k][2] = 0;
            lut[k][3] = static_cast<std::uint8_t>(a);
        }
        for (auto [name, cover] : covers())
            for (int n : {1, 4, 6, 8, 31, 120}) {
                std::vector<std::uint8_t> cov(static_cast<std::size_t>(n));
                std::uniform_int_distribution<int> byte(0, 255), kind(0, 2), run(1, 12);
                for (int i = 0; i < n;)
                    for (int k = kind(rng), len = run(rng); len > 0 && i < n; --len, ++i)
                        cov[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(k == 0 ? 0 : k == 1 ? 255 : byte(rng));
                auto fast = target(n, rng), slow = fast;
                cover(fast.data(), cov.data(), n, lut);
                blendCoverageScalar(slow.data(), cov.data(), n, lut);
                EXPECT_EQ(fast, slow) << name << " coverage, alpha " << alpha << ", " << n << " pixels";
            }
    }
    // Room for seven pixels, of which six are stored. The seventh must keep its 9, which catches a
    // vector store that runs past the end.
    std::vector<std::uint8_t> stored(7 * 4, 9);
    const std::uint8_t grey[4] = {1, 2, 3, 4};
    storeSolid(stored.data(), 6, grey);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(stored[static_cast<std::size_t>(i) * 4 + 2], i < 6 ? 3 : 9) << "stored, pixel " << i;
}

TEST(PixelRows, SourceOverRoundsStaysInAByteAndLeavesTransparentPixelsAlone) {
    const std::uint8_t d0[4] = {10, 100, 200, 255};
    struct Case {
        const char* name;
        std::uint8_t s[4];
        std::uint8_t want[4];
    };
    // Expected bytes are source + target * (255 - source alpha) / 255. For "half over", red is 64
    // + 10 * 127 / 255, about 69. For the saturating case red is 250 + 6 = 256, which must stop at
    // 255.
    const Case cases[] = {
        {"transparent", {0, 0, 0, 0}, {10, 100, 200, 255}},
        {"opaque replaces", {1, 2, 3, 255}, {1, 2, 3, 255}},
        {"half over", {64, 0, 128, 128}, {64 + 5, 50, 128 + 100, 255}},
        {"colour above alpha saturates, never wraps", {250, 0, 0, 100}, {255, 61, 122, 255}},
        {"the last byte of room", {250, 250, 250, 250}, {250 + 0, 250 + 2, 250 + 4, 255}},
    };
    for (const Case& c : cases) {
        for (auto [name, blend] : blends()) {
            // The blend writes in place, so every form starts from a new copy of the target.
            std::uint8_t d[4] = {d0[0], d0[1], d0[2], d0[3]};
            blend(d, c.s, 1);
            // One step of slack allows for rounding either way, while a wrapped byte would be off
            // by far more. Exact agreement between the forms is the job of the test above.
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k], c.want[k], 1) << c.name << ", " << name << ", channel " << k;
        }
    }
}

}  // namespace
}  // namespace qb::pixelrows
