#include "platform/render/PixelRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb::pixelrows {

namespace {

inline void blendOne(std::uint8_t* d, const std::uint8_t* s) {
    const std::uint32_t a = s[3], c[3] = {s[0], s[1], s[2]};
    const std::uint32_t inv = 255 - a;
    for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>(std::min(c[k], a) + div255(d[k] * inv));
    d[3] = static_cast<std::uint8_t>(a + div255(d[3] * inv));
}

#if defined(__SSE2__)
// Eight 16-bit lanes (two pixels): source x (colour held to alpha) over target y.
inline __m128i over16(__m128i x, __m128i y) {
    const __m128i c255 = _mm_set1_epi16(255), one = _mm_set1_epi16(1);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0xFF), 0xFF);
    x = _mm_min_epi16(x, a);
    __m128i v = _mm_mullo_epi16(y, _mm_sub_epi16(c255, a));
    v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
    return _mm_add_epi16(x, v);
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
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) & kAlphaBits) == kAlphaBits) continue;
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(sv, ones)) & kAlphaBits) == kAlphaBits) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
            continue;
        }
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i lo = over16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        __m128i hi = over16(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
#endif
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
        const __m128i zero = _mm_setzero_si128(), s16 = _mm_unpacklo_epi8(sv, zero);
        for (; i + 4 <= n; i += 4, d += 16) {
            __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            __m128i lo = over16(s16, _mm_unpacklo_epi8(dv, zero)), hi = over16(s16, _mm_unpackhi_epi8(dv, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
        }
    }
#endif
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
    const __m128i zero = _mm_setzero_si128();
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
        for (int k = 0; k < 4; ++k) std::memcpy(&px[k], lut[cov[i + k]], 4);
        __m128i sv = _mm_setr_epi32(static_cast<int>(px[0]), static_cast<int>(px[1]), static_cast<int>(px[2]), static_cast<int>(px[3]));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i lo = over16(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
        __m128i hi = over16(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
#endif
    blendCoverageScalar(d, cov + i, n - i, lut);
}

}  // namespace qb::pixelrows
