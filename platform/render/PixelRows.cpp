/*
 * Blends premultiplied RGBA onto a target row, taking the source from another row, from one
 * colour, or from coverage bytes looked up in a table of colours. Where SSE2 is there, the vector
 * forms put four pixels at a time through over4, skip or store groups that need no arithmetic, and
 * leave the one to three last pixels to over1 or a plain loop. No state passes between calls, so a
 * row of premultiplied pixels may be cut at a pixel boundary and give the same bytes.
 */
#include "platform/render/PixelRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb::pixelrows {

namespace {

// With d = 200, s = 100 and alpha 128, inv is 127, 200 * 127 = 25400 rounds to 100, and the result
// is 200. Alpha goes through the same sum as the colours.
inline void blendOne(std::uint8_t* d, const std::uint8_t* s) {
    const std::uint32_t inv = 255u - s[3];
    for (int k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>(std::min(255u, s[k] + div255(d[k] * inv)));
}

#if defined(__SSE2__)
// Four premultiplied pixels sv over the four in dv.
inline __m128i over4(__m128i sv, __m128i dv) {
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    const __m128i half = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
    // Alpha is the last byte of a pixel in memory, which is the top byte of the 32-bit lane, so a
    // shift by 24 isolates it.
    __m128i a = _mm_srli_epi32(sv, 24);  // each pixel's alpha, in all four of its bytes
    a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i inv = _mm_xor_si128(a, ones);
    // Bytes are widened to 16 bits first. The largest product plus the half, 65025 + 128 = 65153,
    // still fits unsigned, so taking the high half after multiplying by 257 equals div255.
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_unpacklo_epi8(inv, zero));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_unpackhi_epi8(inv, zero));
    lo = _mm_mulhi_epu16(_mm_add_epi16(lo, half), k257);
    hi = _mm_mulhi_epu16(_mm_add_epi16(hi, half), k257);
    // The saturating add is the vector twin of the scalar min with 255.
    return _mm_adds_epu8(sv, _mm_packus_epi16(lo, hi));
}

// One pixel through the same arithmetic, for the ends of rows.
inline void over1(std::uint8_t* d, std::uint32_t spx) {
    // memcpy allows a pixel at an unaligned address. The three unused lanes are zero and are
    // dropped.
    std::uint32_t dpx;
    std::memcpy(&dpx, d, 4);
    dpx = static_cast<std::uint32_t>(_mm_cvtsi128_si32(over4(_mm_cvtsi32_si128(static_cast<int>(spx)), _mm_cvtsi32_si128(static_cast<int>(dpx)))));
    std::memcpy(d, &dpx, 4);
}

// The bits of a byte mask that belong to the alpha bytes of four pixels.
constexpr int kAlphaBits = 0x8888;
#endif

}  // namespace

void blendPremultipliedScalar(std::uint8_t* d, const std::uint8_t* s, int n) {
    for (int i = 0; i < n; ++i, d += 4, s += 4) blendOne(d, s);
}

void blendPremultiplied(std::uint8_t* d, const std::uint8_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    for (; i + 4 <= n; i += 4, d += 16, s += 16) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        // Zero alpha in premultiplied pixels means zero colour too, so the target would come out
        // unchanged.
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) & kAlphaBits) == kAlphaBits) continue;
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(sv, ones)) & kAlphaBits) == kAlphaBits) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
            continue;
        }
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), over4(sv, dv));
    }
    for (; i < n; ++i, d += 4, s += 4) {
        std::uint32_t px;
        std::memcpy(&px, s, 4);
        over1(d, px);
    }
#endif
    // With SSE2 nothing is left by now and this does no work; without it, i is 0 and this paints
    // the whole row.
    blendPremultipliedScalar(d, s, n - i);
}

void blendSolidScalar(std::uint8_t* d, int n, const std::uint8_t px[4]) {
    if (px[3] == 0) return;
    if (px[3] == 255) {
        for (int i = 0; i < n; ++i) std::memcpy(d + static_cast<std::size_t>(i) * 4, px, 4);
        return;
    }
    for (int i = 0; i < n; ++i, d += 4) blendOne(d, px);
}

void blendSolid(std::uint8_t* d, int n, const std::uint8_t px[4]) {
    if (px[3] == 0 || n <= 0) return;
    int i = 0;
#if defined(__SSE2__)
    std::uint32_t v;
    std::memcpy(&v, px, 4);
    const __m128i sv = _mm_set1_epi32(static_cast<int>(v));
    if (px[3] == 255) {
        for (; i + 4 <= n; i += 4, d += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
    } else {
        for (; i + 4 <= n; i += 4, d += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), over4(sv, _mm_loadu_si128(reinterpret_cast<const __m128i*>(d))));
    }
#endif
    // For n = 10 the vector loop covers eight pixels and this the last two.
    blendSolidScalar(d, n - i, px);
}

void storeSolid(std::uint8_t* d, std::size_t n, const std::uint8_t px[4]) {
    std::size_t i = 0;
#if defined(__SSE2__)
    std::uint32_t v;
    std::memcpy(&v, px, 4);
    const __m128i sv = _mm_set1_epi32(static_cast<int>(v));
    for (; i + 4 <= n; i += 4, d += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
#endif
    for (; i < n; ++i, d += 4) std::memcpy(d, px, 4);
}

void blendCoverageScalar(std::uint8_t* d, const std::uint8_t* cov, int n, const std::uint8_t (*lut)[4]) {
    for (int i = 0; i < n; ++i, d += 4)
        if (cov[i]) blendOne(d, lut[cov[i]]);
}

void blendCoverage(std::uint8_t* d, const std::uint8_t* cov, int n, const std::uint8_t (*lut)[4]) {
    int i = 0;
#if defined(__SSE2__)
    // Full coverage may be stored outright just when the colour itself is opaque; a translucent
    // one still has to be blended.
    const bool opaque = lut[255][3] == 255;
    std::uint32_t full;
    std::memcpy(&full, lut[255], 4);
    const __m128i fullv = _mm_set1_epi32(static_cast<int>(full));
    for (; i + 4 <= n; i += 4, d += 16) {
        std::uint32_t four;
        std::memcpy(&four, cov + i, 4);
        if (four == 0) continue;
        if (opaque && four == 0xffffffffu) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), fullv);
            continue;
        }
        // In registers: four small stores read back as one wide load would stall.
        std::uint32_t px[4];
        // A group with some zero coverage takes lut[0] for those pixels, so that entry must be
        // four zero bytes for the target to show through unchanged.
        for (int k = 0; k < 4; ++k) std::memcpy(&px[k], lut[cov[i + k]], 4);
        __m128i sv = _mm_setr_epi32(static_cast<int>(px[0]), static_cast<int>(px[1]), static_cast<int>(px[2]), static_cast<int>(px[3]));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), over4(sv, dv));
    }
    for (; i < n; ++i, d += 4) {
        if (!cov[i]) continue;
        std::uint32_t px;
        std::memcpy(&px, lut[cov[i]], 4);
        over1(d, px);
    }
#endif
    blendCoverageScalar(d, cov + i, n - i, lut);
}

}  // namespace qb::pixelrows
