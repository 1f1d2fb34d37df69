#pragma once
// Row kernels of the rasteriser: source-over of premultiplied RGBA rows onto a target row.
// Each has a plain scalar form and, where SSE2 is there (every x86-64), a vector form that
// gives the same bytes; the scalar forms are the reference the tests hold the vector ones to.
// (Wider AVX2 forms were slower here: glyph rows are short and switching register widths
// between calls costs more than it saves.)
// Callers pass valid rows of n pixels; nothing here checks bounds.
//
// The arithmetic: out = s + d * (255 - s.a) / 255, rounded to nearest (div255), which for a
// source whose colour never exceeds its alpha (what premultiplied means) stays within a byte
// (it saturates otherwise) and leaves the target untouched where the source is transparent.
#include <cstddef>
#include <cstdint>

namespace qb::pixelrows {

// v / 255 rounded, for v up to 255 * 255.
inline std::uint32_t div255(std::uint32_t v) { return ((v + 128) * 257) >> 16; }

// s: premultiplied pixels.
void blendPremultipliedScalar(std::uint8_t* d, const std::uint8_t* s, int n);
void blendPremultiplied(std::uint8_t* d, const std::uint8_t* s, int n);

// One premultiplied colour over n pixels (opaque ones are plain stores).
void blendSolidScalar(std::uint8_t* d, int n, const std::uint8_t px[4]);
void blendSolid(std::uint8_t* d, int n, const std::uint8_t px[4]);

// One premultiplied colour stored over n pixels, whatever was there.
void storeSolid(std::uint8_t* d, std::size_t n, const std::uint8_t px[4]);

// Coverage bytes through a table of premultiplied pixels (lut[k]: the colour at coverage k,
// lut[0] transparent), blended over n pixels.
void blendCoverageScalar(std::uint8_t* d, const std::uint8_t* cov, int n, const std::uint8_t (*lut)[4]);
void blendCoverage(std::uint8_t* d, const std::uint8_t* cov, int n, const std::uint8_t (*lut)[4]);

}  // namespace qb::pixelrows
