#include "platform/render/PixelRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb::pixelrows {

namespace {

inline void blendOne(std::uint8_t* d, const std::uint8_t* s, Tint t) {
    std::uint32_t a = s[3], c[3] = {s[0], s[1], s[2]};
    if (!t.plain()) {
        const std::uint32_t tc[3] = {t.r, t.g, t.b};
        for (int k = 0; k < 3; ++k) c[k] = ((c[k] * tc[k]) >> 8) * t.a >> 8;
        a = (a * t.a) >> 8;
    }
    std::uint32_t inv = 255 - a;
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

inline __m128i tint16(__m128i x, __m128i tc, __m128i ta) {
    return _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(_mm_mullo_epi16(x, tc), 8), ta), 8);
}

// Which of four pixels' alpha bytes equal the byte in v (a 4-bit mask spread over 16 bits).
constexpr int kAlphaBits = 0x8888;
#endif

}  // namespace

void blendSamplesScalar(std::uint8_t* d, const std::uint8_t* s, int n, Tint t) {
    for (int i = 0; i < n; ++i, d += 4, s += 4) blendOne(d, s, t);
}

void blendSamples(std::uint8_t* d, const std::uint8_t* s, int n, Tint t) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    const bool plain = t.plain();
    // The alpha lane is multiplied by 256 first, so that it comes out as a * ta / 256.
    const __m128i tc = _mm_setr_epi16(static_cast<short>(t.r), static_cast<short>(t.g), static_cast<short>(t.b), 256,
                                      static_cast<short>(t.r), static_cast<short>(t.g), static_cast<short>(t.b), 256);
    const __m128i ta = _mm_set1_epi16(static_cast<short>(t.a));
    for (; i + 4 <= n; i += 4, d += 16, s += 16) {
        __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(sv, zero)) & kAlphaBits) == kAlphaBits) continue;
        if (plain && (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, ones)) & kAlphaBits) == kAlphaBits) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), sv);
            continue;
        }
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i lo = _mm_unpacklo_epi8(sv, zero), hi = _mm_unpackhi_epi8(sv, zero);
        if (!plain) {
            lo = tint16(lo, tc, ta);
            hi = tint16(hi, tc, ta);
        }
        lo = over16(lo, _mm_unpacklo_epi8(dv, zero));
        hi = over16(hi, _mm_unpackhi_epi8(dv, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
#endif
    blendSamplesScalar(d, s, n - i, t);
}

void blendSolidScalar(std::uint8_t* d, int n, const std::uint8_t px[4]) {
    if (px[3] == 0) return;
    if (px[3] == 255) {
        for (int i = 0; i < n; ++i) std::memcpy(d + static_cast<std::size_t>(i) * 4, px, 4);
        return;
    }
    for (int i = 0; i < n; ++i, d += 4) blendOne(d, px, Tint{});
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

}  // namespace qb::pixelrows
