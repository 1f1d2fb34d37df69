// The vector row kernels against their scalar twins, byte for byte, over rows that mix the
// cases they treat apart: fully transparent and fully opaque groups of pixels, translucent
// ones, colour above alpha (as composed samples may have), tails shorter than a vector.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/render/PixelRows.h"

namespace qb::pixelrows {
namespace {

// Runs of one kind of pixel: transparent, opaque, translucent premultiplied, or colour over
// alpha by one.
std::vector<std::uint8_t> mixedRow(int n, std::mt19937& rng) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(n) * 4);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 3), run(1, 9);
    for (int i = 0; i < n;) {
        int k = kind(rng), len = run(rng);
        for (; len > 0 && i < n; --len, ++i) {
            std::uint8_t* p = &row[static_cast<std::size_t>(i) * 4];
            int a = k == 0 ? 0 : k == 1 ? 255 : byte(rng);
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(a == 0 ? 0 : byte(rng) % (a + 1));
            if (k == 3 && a < 255) p[0] = static_cast<std::uint8_t>(a + 1);
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return row;
}

std::vector<std::uint8_t> target(int n, std::mt19937& rng) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(n) * 4);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : row) b = static_cast<std::uint8_t>(byte(rng));
    return row;
}

TEST(PixelRows, VectorBlendsGiveTheScalarBytes) {
    struct Case {
        const char* name;
        Tint tint;
    };
    const Case cases[] = {
        {"no tint", {}},
        {"a colour", {200, 90, 256, 256}},
        {"translucent", {256, 256, 256, 128}},
        {"colour and alpha", {17, 250, 3, 201}},
        {"invisible", {256, 256, 256, 0}},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases)
        for (int n : {0, 1, 3, 4, 5, 17, 64, 203}) {
            auto src = mixedRow(n, rng);
            auto fast = target(n, rng), slow = fast;
            blendSamples(fast.data(), src.data(), n, c.tint);
            blendSamplesScalar(slow.data(), src.data(), n, c.tint);
            EXPECT_EQ(fast, slow) << c.name << ", " << n << " pixels";
        }
    for (int alpha : {0, 1, 77, 254, 255})
        for (int n : {1, 4, 7, 33}) {
            const std::uint8_t px[4] = {static_cast<std::uint8_t>(alpha / 2), static_cast<std::uint8_t>(alpha),
                                        static_cast<std::uint8_t>(alpha / 3), static_cast<std::uint8_t>(alpha)};
            auto fast = target(n, rng), slow = fast;
            blendSolid(fast.data(), n, px);
            blendSolidScalar(slow.data(), n, px);
            EXPECT_EQ(fast, slow) << "solid, alpha " << alpha << ", " << n << " pixels";
        }
}

TEST(PixelRows, SourceOverHoldsColourToAlphaAndLeavesTransparentPixelsAlone) {
    const std::uint8_t d0[4] = {10, 100, 200, 255};
    struct Case {
        const char* name;
        std::uint8_t s[4];
        Tint tint;
        std::uint8_t want[4];
    };
    const Case cases[] = {
        {"transparent", {0, 0, 0, 0}, {}, {10, 100, 200, 255}},
        {"opaque replaces", {1, 2, 3, 255}, {}, {1, 2, 3, 255}},
        {"half over", {64, 0, 128, 128}, {}, {64 + 5, 50, 128 + 100, 255}},
        {"colour above alpha is held to it", {200, 0, 0, 100}, {}, {100 + 6, 61, 122, 255}},
        {"tinted to nothing", {1, 2, 3, 255}, {256, 256, 256, 0}, {10, 100, 200, 255}},
        {"tinted to half red", {255, 255, 255, 255}, {256, 0, 0, 128}, {127 + 5, 50, 100, 255}},
    };
    for (const Case& c : cases) {
        for (auto blend : {&blendSamples, &blendSamplesScalar}) {
            std::uint8_t d[4] = {d0[0], d0[1], d0[2], d0[3]};
            blend(d, c.s, 1, c.tint);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(d[k], c.want[k], 1) << c.name << ", channel " << k;
        }
    }
}

}  // namespace
}  // namespace qb::pixelrows
