#pragma once
// Row kernels of the rasteriser: source-over of premultiplied RGBA rows onto a target row.
// Each has a plain scalar form and, where SSE2 is there (every x86-64), a vector form that
// gives the same bytes; the scalar forms are the reference the tests hold the vector ones to.
// Callers pass valid rows of n pixels; nothing here checks bounds.
//
// The arithmetic is the rasteriser's own: out = s + (d * (255 - s.a)) / 255 with its rounding
// (div255), which for a source whose colour never exceeds its alpha needs no clamping and
// leaves the target untouched where the source is transparent.
#include <cstdint>

namespace qb::pixelrows {

// Tint factors 0..256 per channel; 256 everywhere is no tint.
struct Tint {
    std::uint16_t r = 256, g = 256, b = 256, a = 256;
    bool plain() const { return r == 256 && g == 256 && b == 256 && a == 256; }
};

inline std::uint32_t div255(std::uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

// s: samples as composed (colour channels may exceed alpha by rounding; they are held to it),
// or any premultiplied pixels. Tinted: a' = a * ta / 256, c' = min(c * tc / 256 * ta / 256, a').
void blendSamplesScalar(std::uint8_t* d, const std::uint8_t* s, int n, Tint t);
void blendSamples(std::uint8_t* d, const std::uint8_t* s, int n, Tint t);

// One premultiplied colour over n pixels (opaque ones are plain stores).
void blendSolidScalar(std::uint8_t* d, int n, const std::uint8_t px[4]);
void blendSolid(std::uint8_t* d, int n, const std::uint8_t px[4]);

}  // namespace qb::pixelrows
