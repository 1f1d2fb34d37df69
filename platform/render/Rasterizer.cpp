/*
 * Paints rectangles, textures, nine-sliced textures and coverage bitmaps, placed by an affine
 * transform, onto a premultiplied RGBA target inside a clip. rowsOn inverts the transform and
 * hands out runs of covered pixels with their local points, which the fill, Sampler and Slices
 * code turns into colours to blend. Unrotated rounded, textured and sliced draws within a size
 * limit go through place and drawComposed, which compose a picture, keep it if the cache takes it,
 * and blend its rows; other draws blend straight into the target. Texture regions and fill masks
 * count y from the bottom, while pixel rows are stored from the top.
 */
#include "platform/render/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>

#include "platform/render/DrawCache.h"
#include "platform/render/PixelRows.h"

namespace qb {

namespace {

// The per-pixel helpers must inline into the span loops to keep drawing cheap.
#if defined(__GNUC__)
#define QB_PIXEL_INLINE [[gnu::always_inline]] inline
#else
#define QB_PIXEL_INLINE inline
#endif

// Rounds down, unlike pixelrows::div255: 25400 gives 99 here and 100 there. It holds for v up to
// 255 * 255, which is the largest colour a Sampler puts out.
QB_PIXEL_INLINE std::uint32_t div255(std::uint32_t v) { return (v + 1 + (v >> 8)) >> 8; }

// Source-over of a premultiplied colour (0..255 each).
QB_PIXEL_INLINE void blend(std::uint8_t* d, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    // Zero alpha leaves the target alone and full alpha replaces it, so the divisions below run
    // for translucent pixels alone. Colours must already be at most 255, as the opaque branch
    // narrows them to bytes without a clamp.
    if (a == 0) return;
    if (a >= 255) {
        d[0] = static_cast<std::uint8_t>(r);
        d[1] = static_cast<std::uint8_t>(g);
        d[2] = static_cast<std::uint8_t>(b);
        d[3] = 255;
        return;
    }
    std::uint32_t inv = 255 - a;
    d[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, r + div255(d[0] * inv)));
    d[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, g + div255(d[1] * inv)));
    d[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, b + div255(d[2] * inv)));
    d[3] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, a + div255(d[3] * inv)));
}

// n pixels of one premultiplied colour; opaque ones are plain stores.
QB_PIXEL_INLINE void fillSpan(std::uint8_t* d, int n, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    // Alpha is capped here but the colours are not: they are cut to their low byte, so a caller
    // must pass 0..255.
    const std::uint8_t px[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
                                static_cast<std::uint8_t>(std::min<std::uint32_t>(a, 255))};
    pixelrows::blendSolid(d, n, px);
}

inline float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Whether a point at normalised (u, v) of the rectangle is inside the filled part.
bool filled(const FillMask& f, float u, float v) {
    // The ends are settled first, so a full mask keeps points on the very edge and an empty one
    // drops them, whatever rounding does to the angles below.
    float amount = f.amount;
    if (amount >= 1) return true;
    if (amount <= 0) return false;
    switch (f.method) {
        // Origin 1 fills from the far side: with amount 0.25, Horizontal keeps u >= 0.75, while
        // another origin keeps u <= 0.25.
        case FillMethod::Horizontal: return f.origin == 1 ? u >= 1 - amount : u <= amount;
        case FillMethod::Vertical: return f.origin == 1 ? v >= 1 - amount : v <= amount;
        default: break;
    }
    // The radial methods reduce to a centre, a starting direction and a full sweep. Angles are
    // taken in the unit square, not in pixels, so in a 200 by 100 rectangle the diagonal from the
    // centre to a corner still counts as an eighth of a turn.
    constexpr float pi = std::numbers::pi_v<float>;
    float cx, cy, sx, sy, sweep;
    bool cw = f.clockwise;
    if (f.method == FillMethod::Radial360) {
        cx = 0.5f;
        cy = 0.5f;
        sweep = 2 * pi;
        static const float dirs[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};  // bottom, right, top, left
        // The double remainder brings a negative origin into the tables' range: -1 becomes 3.
        int o = ((f.origin % 4) + 4) % 4;
        sx = dirs[o][0];
        sy = dirs[o][1];
    } else if (f.method == FillMethod::Radial180) {
        sweep = pi;
        // Centre on the origin edge; the sweep runs across the far half.
        static const float centres[4][2] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
        // Going clockwise from the bottom edge starts towards the left, passes the top and ends at
        // the right; the other direction starts from the opposite end, hence the negated vector.
        static const float cwStart[4][2] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
        int o = ((f.origin % 4) + 4) % 4;
        cx = centres[o][0];
        cy = centres[o][1];
        sx = cw ? cwStart[o][0] : -cwStart[o][0];
        sy = cw ? cwStart[o][1] : -cwStart[o][1];
    } else {
        sweep = pi / 2;
        static const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // BL, TL, TR, BR
        // A quarter sweep starts along one side of the corner and ends along the other. From the
        // bottom left, clockwise starts upwards and anticlockwise starts to the right.
        static const float cwStart[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
        static const float ccwStart[4][2] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
        int o = ((f.origin % 4) + 4) % 4;
        cx = corners[o][0];
        cy = corners[o][1];
        sx = cw ? cwStart[o][0] : ccwStart[o][0];
        sy = cw ? cwStart[o][1] : ccwStart[o][1];
    }
    float px = u - cx, py = v - cy;
    float ang = std::atan2(py, px), start = std::atan2(sy, sx);
    // atan2 grows anticlockwise with y upwards, so clockwise progress is start minus angle.
    // Radial360 from the bottom starts at -90 degrees; a point straight left is at 180, giving
    // -270, which wraps to 90. An amount of 0.3 sweeps 108 degrees and so includes it.
    float delta = cw ? start - ang : ang - start;
    delta = std::fmod(delta, 2 * pi);
    if (delta < 0) delta += 2 * pi;
    if (f.method != FillMethod::Radial360 && delta > sweep + 1e-4f) return false;
    return delta <= amount * sweep;
}

// The half-open pixel range of px where lo <= f0 + px * df < hi.
inline void spanOf(float f0, float df, float lo, float hi, int& start, int& end) {
    // start and end come in as the range so far and are narrowed, so calls for x and y can be
    // chained. A value that does not change along the row either keeps the range or empties it,
    // and must not reach the division.
    if (std::abs(df) < 1e-12f) {
        if (!(f0 >= lo && f0 < hi)) end = start;  // empty
        return;
    }
    float p0 = (lo - f0) / df, p1 = (hi - f0) / df;
    // A falling value meets hi before lo, so the two crossings change places.
    if (df < 0) std::swap(p0, p1);
    // With f0 = 0.5, df = 1, lo = 2 and hi = 5 the crossings are 1.5 and 4.5, giving pixels 2 to
    // 4. The small nudge keeps a pixel whose crossing rounding put just past a whole number. Both
    // ends get the same nudge, so neighbouring ranges that share an edge neither overlap nor leave
    // a gap.
    int s = static_cast<int>(std::ceil(p0 - 1e-4f));
    int e = static_cast<int>(std::ceil(p1 - 1e-4f));
    start = std::max(start, s);
    end = std::min(end, e);
}

// Bilinear sampling of a texture region at texel coordinates (x from the left, y from the
// bottom, texel centres at .5), clamped inside the region so atlas neighbours never bleed.
// Fixed point with 7-bit fractions; colours come out premultiplied (r, g, b in 0..255 x 255,
// alpha in 0..255). A row's vertical terms are kept while y stays the same, as it does along
// the rows of every unrotated draw.
class Sampler {
public:
    // The limits are the centres of the outermost texels of the region. A region less than a texel
    // wide would turn them round, so the upper limit is raised to the lower one and sampling stays
    // at a single point.
    Sampler(const Texture& t, const Rect& src) : base_(t.data()), w_(t.width()), h_(t.height()) {
        minX_ = src.x + 0.5f;
        maxX_ = std::max(minX_, src.x + src.width - 0.5f);
        minY_ = src.y + 0.5f;
        maxY_ = std::max(minY_, src.y + src.height - 0.5f);
    }
    // out: premultiplied r, g, b (x 255) and alpha.
    QB_PIXEL_INLINE void operator()(float x, float y, std::uint32_t out[4]) {
        // The two row pointers are set by row(), so this test must come before they are used.
        if (y != lastY_) row(y);
        x = std::clamp(x, minX_, maxX_) - 0.5f;
        // x = 10.75 becomes 10.25 after the half texel, then 1312 in 1/128 steps: texel 10 with
        // fraction 32, a quarter of the way to texel 11.
        int xi = static_cast<int>(x * 128.0f);
        int x0 = xi >> 7;
        std::uint32_t fx = static_cast<std::uint32_t>(xi & 127);
        x0 = std::clamp(x0, 0, w_ - 1);
        int x1 = std::min(x0 + 1, w_ - 1);
        const std::uint8_t *p00 = r0_ + x0 * 4, *p10 = r0_ + x1 * 4, *p01 = r1_ + x0 * 4, *p11 = r1_ + x1 * 4;
        // The four weights add up to 128 * 128 = 16384, hence the shift by 14. Weighting by alpha
        // before the colours are summed keeps the colour of transparent texels out of the result.
        // The largest sum, 16384 * 255 * 255, still fits 32 bits.
        std::uint32_t w00 = (128 - fx) * (128 - fy_), w10 = fx * (128 - fy_), w01 = (128 - fx) * fy_, w11 = fx * fy_;
        std::uint32_t a00 = w00 * p00[3], a10 = w10 * p10[3], a01 = w01 * p01[3], a11 = w11 * p11[3];
        out[3] = (a00 + a10 + a01 + a11) >> 14;
        for (int k = 0; k < 3; ++k) out[k] = (a00 * p00[k] + a10 * p10[k] + a01 * p01[k] + a11 * p11[k]) >> 14;
    }

    // A row run of n pixels starting at texel x0 and stepping dx texels per pixel, at texel
    // row y: x walks in 16.16 fixed point instead of per-pixel float work; a row that sits on
    // texel centres reads one or two texels instead of four.
    template <class Put> QB_PIXEL_INLINE void run(float x, float dx, float y, int n, Put&& put) {
        if (y != lastY_) row(y);
        constexpr float one = 65536.0f;
        // These are the constructor's limits moved by half a texel, so that whole numbers stand
        // for texel centres as in xq.
        const std::int64_t lo = static_cast<std::int64_t>((minX_ - 0.5f) * one), hi = static_cast<std::int64_t>((maxX_ - 0.5f) * one);
        std::int64_t xq = static_cast<std::int64_t>(std::floor((x - 0.5f) * one + 0.5f));
        // Rounding the step is off by at most half of 1/65536 texel per pixel, which adds up to
        // under 0.01 texel over a thousand pixels.
        const std::int64_t dq = static_cast<std::int64_t>(std::floor(dx * one + 0.5f));
        const int last = w_ - 1;
        std::uint32_t s4[4];
        // The shortcut needs a row on texel centres, a step of exactly one texel, a start on a
        // centre, and a whole run inside both the region and the texture. The loop it guards does
        // no clamping, so dropping a range test could read outside the row.
        if (fy_ == 0 && dq == 65536 && (xq & 0xffff) == 0 && xq >= lo && xq >= 0 && xq + dq * (n - 1) <= hi &&
            (xq >> 16) + n <= w_) {
            // Texel for pixel: no filtering at all.
            const std::uint8_t* p = r0_ + (xq >> 16) * 4;
            for (int i = 0; i < n; ++i, p += 4) {
                std::uint32_t a = p[3];
                s4[0] = p[0] * a;
                s4[1] = p[1] * a;
                s4[2] = p[2] * a;
                s4[3] = a;
                put(i, s4);
            }
            return;
        }
        const std::uint32_t fy = fy_;
        for (int i = 0; i < n; ++i, xq += dq) {
            std::int64_t c = xq < lo ? lo : xq > hi ? hi : xq;
            int x0 = static_cast<int>(c >> 16);
            // The top 7 of the 16 fraction bits are kept, to match the weights of the
            // single-sample form. Starting at x = 3.5 with dx = 0.5, the second pixel lands
            // halfway between texels 3 and 4 and gets 64.
            std::uint32_t fx = static_cast<std::uint32_t>((c >> 9) & 127);
            x0 = std::clamp(x0, 0, last);
            int x1 = std::min(x0 + 1, last);
            const std::uint8_t *p00 = r0_ + x0 * 4, *p10 = r0_ + x1 * 4;
            // With no vertical fraction the lower weights are zero and the others share a factor
            // of 128. Leaving it out and shifting by 7 instead of 14 gives the same numbers.
            if (fy == 0) {
                std::uint32_t a00 = (128 - fx) * p00[3], a10 = fx * p10[3];
                s4[3] = (a00 + a10) >> 7;
                for (int k = 0; k < 3; ++k) s4[k] = (a00 * p00[k] + a10 * p10[k]) >> 7;
            } else {
                const std::uint8_t *p01 = r1_ + x0 * 4, *p11 = r1_ + x1 * 4;
                std::uint32_t w00 = (128 - fx) * (128 - fy), w10 = fx * (128 - fy), w01 = (128 - fx) * fy, w11 = fx * fy;
                std::uint32_t a00 = w00 * p00[3], a10 = w10 * p10[3], a01 = w01 * p01[3], a11 = w11 * p11[3];
                s4[3] = (a00 + a10 + a01 + a11) >> 14;
                for (int k = 0; k < 3; ++k) s4[k] = (a00 * p00[k] + a10 * p10[k] + a01 * p01[k] + a11 * p11[k]) >> 14;
            }
            put(i, s4);
        }
    }

private:
    void row(float y) {
        // The unclamped y is remembered, because that is what callers compare with; storing the
        // clamped one would reload the rows for points beyond the edge.
        lastY_ = y;
        y = std::clamp(y, minY_, maxY_) - 0.5f;
        // Nearest 1/128 so that a row on texel centres reads one texel row, not mostly the next.
        int yi = static_cast<int>(std::lround(y * 128.0f));
        int y0 = yi >> 7;
        fy_ = static_cast<std::uint32_t>(yi & 127);
        y0 = std::clamp(y0, 0, h_ - 1);
        // On the top texel row both pointers end up on the same row, so no row past the texture is
        // read.
        int y1 = std::min(y0 + 1, h_ - 1);
        // Rows are stored from the top.
        r0_ = base_ + static_cast<std::size_t>(h_ - 1 - y0) * static_cast<std::size_t>(w_) * 4;
        r1_ = base_ + static_cast<std::size_t>(h_ - 1 - y1) * static_cast<std::size_t>(w_) * 4;
    }
    const std::uint8_t* base_;
    int w_, h_;
    float minX_, maxX_, minY_, maxY_;
    // A value no real row has, so the first sample loads the row pointers.
    float lastY_ = -1e30f;
    std::uint32_t fy_ = 0;
    const std::uint8_t* r0_ = nullptr;
    const std::uint8_t* r1_ = nullptr;
};

// Tint (0..256 each) applied to a premultiplied sample, then blended.
QB_PIXEL_INLINE void blendTinted(std::uint8_t* d, const std::uint32_t s[4], const std::uint32_t tint[4]) {
    // Alpha goes first, as a result of zero needs no colour work. A sample alpha of 200 with tint
    // alpha 128 gives 100.
    std::uint32_t a = (s[3] * tint[3]) >> 8;
    if (a == 0) return;
    std::uint32_t r = ((div255(s[0]) * tint[0]) >> 8) * tint[3] >> 8;
    std::uint32_t g = ((div255(s[1]) * tint[1]) >> 8) * tint[3] >> 8;
    std::uint32_t b = ((div255(s[2]) * tint[2]) >> 8) * tint[3] >> 8;
    // Colour and alpha are rounded down along different paths, so a colour could end up above its
    // alpha; the cap keeps the pixel premultiplied.
    blend(d, std::min(r, a), std::min(g, a), std::min(b, a), a);
}

// The same for the usual white, opaque tint.
QB_PIXEL_INLINE void blendUntinted(std::uint8_t* d, const std::uint32_t s[4]) {
    // This gives the same bytes as blendTinted with four 256s, since multiplying by 256 and
    // shifting by 8 changes nothing.
    std::uint32_t a = s[3];
    blend(d, std::min(div255(s[0]), a), std::min(div255(s[1]), a), std::min(div255(s[2]), a), a);
}

inline bool untinted(const std::uint32_t tint[4]) { return tint[0] == 256 && tint[1] == 256 && tint[2] == 256 && tint[3] == 256; }

inline void tintOf(Color c, std::uint32_t out[4]) {
    out[0] = static_cast<std::uint32_t>(clamp01(c.r) * 256);
    out[1] = static_cast<std::uint32_t>(clamp01(c.g) * 256);
    out[2] = static_cast<std::uint32_t>(clamp01(c.b) * 256);
    out[3] = static_cast<std::uint32_t>(clamp01(c.a) * 256);
}

// Rows of pixels to paint: a target, or (part of) a picture being composed. Row y is at
// base + (y - y0) * width pixels; clip lies within what base holds.
struct Surface {
    // base points at row y0, not at row 0, which lets a single scratch row stand in for row y0 of
    // a taller picture.
    std::uint8_t* base;
    int width;
    int y0;
    PixelRect clip;
};

// Each pixel row of the surface the rectangle covers, as row(first pixel, count, local point of
// its centre, local step per pixel); false when it covers none.
template <class Row> bool rowsOn(const Surface& s, const Affine& m, Rect r, Row&& row) {
    // Empty rectangles stop here, before their sizes matter: callers may have divided by a zero
    // width already, but those ratios are then not used.
    if (r.width <= 0 || r.height <= 0 || s.clip.empty()) return false;
    Affine inv;
    if (!m.invert(inv)) return false;  // scaled to nothing
    // All four corners are mapped because rotation or mirroring can make a different one the
    // outermost. Their bounding box limits the rows to visit; the exact shape is found row by row.
    Vec2 c0 = m.apply({r.xMin(), r.yMin()}), c1 = m.apply({r.xMax(), r.yMin()});
    Vec2 c2 = m.apply({r.xMax(), r.yMax()}), c3 = m.apply({r.xMin(), r.yMax()});
    float bx0 = std::min({c0.x, c1.x, c2.x, c3.x}), bx1 = std::max({c0.x, c1.x, c2.x, c3.x});
    float by0 = std::min({c0.y, c1.y, c2.y, c3.y}), by1 = std::max({c0.y, c1.y, c2.y, c3.y});
    // Infinite or undefined coordinates cannot be converted to int, and finite ones are limited to
    // ten million either way for the same reason.
    if (!std::isfinite(bx0) || !std::isfinite(bx1) || !std::isfinite(by0) || !std::isfinite(by1)) return false;
    PixelRect box{static_cast<int>(std::floor(std::max(bx0, -1e7f))), static_cast<int>(std::floor(std::max(by0, -1e7f))),
                  static_cast<int>(std::ceil(std::min(bx1, 1e7f))), static_cast<int>(std::ceil(std::min(by1, 1e7f)))};
    box = box.intersect(s.clip);
    if (box.empty()) return false;
    const auto w = static_cast<std::size_t>(s.width);
    for (int py = box.y0; py < box.y1; ++py) {
        // This is the local point of the centre of pixel column 0. One pixel to the right adds
        // (inv.a, inv.b), so both local coordinates are linear along the row, as spanOf needs.
        Vec2 l0 = inv.apply({0.5f, static_cast<float>(py) + 0.5f});
        int x0 = box.x0, x1 = box.x1;
        // The first call narrows the row to the pixels inside r in local x, the second to those
        // also inside in y. For a rotated rectangle this leaves the slice of the row between its
        // slanted sides.
        spanOf(l0.x, inv.a, r.xMin(), r.xMax(), x0, x1);
        spanOf(l0.y, inv.b, r.yMin(), r.yMax(), x0, x1);
        if (x0 >= x1) continue;
        // The start is worked out from column 0 for each row, so rounding errors do not build up
        // from row to row.
        float lx = l0.x + inv.a * static_cast<float>(x0), ly = l0.y + inv.b * static_cast<float>(x0);
        std::uint8_t* d = s.base + (static_cast<std::size_t>(py - s.y0) * w + static_cast<std::size_t>(x0)) * 4;
        row(d, x1 - x0, lx, ly, inv.a, inv.b);
    }
    return true;
}

// Coverage of a local point by a rectangle with rounded corners, with a one-pixel soft edge.
inline float cornerCoverage(const Rect& r, float radius, float pxLocal, float lx, float ly) {
    // dx and dy say how far the point lies beyond the inner rectangle whose corners are the arc
    // centres, and are zero between them. Both are positive in a corner square alone; elsewhere
    // the point is fully covered.
    float dx = std::max({r.xMin() + radius - lx, lx - (r.xMax() - radius), 0.0f});
    float dy = std::max({r.yMin() + radius - ly, ly - (r.yMax() - radius), 0.0f});
    // A point exactly on the arc gets one half. With radius 10, a distance of 10.25 gives 0.25
    // when a pixel is one local unit, and 0 when it is half a unit.
    if (dx > 0 && dy > 0) return clamp01((radius - std::sqrt(dx * dx + dy * dy)) / pxLocal + 0.5f);
    return 1;
}

// A rounded rectangle of premultiplied colour px (0..255 each): only the pixels within a
// radius of a corner need their coverage; the run between the corners of a row, and every row
// between the corner bands, is one solid span.
bool roundedOn(const Surface& s, const Affine& m, Rect r, const float px[4], float radius) {
    // Local size of a pixel, for the soft edge.
    const float pxLocal = 1 / std::max(1e-6f, std::sqrt(std::abs(m.determinant())));
    auto R = static_cast<std::uint32_t>(px[0] + 0.5f), G = static_cast<std::uint32_t>(px[1] + 0.5f),
         B = static_cast<std::uint32_t>(px[2] + 0.5f), A = static_cast<std::uint32_t>(px[3] + 0.5f);
    auto shade = [&](float lx, float ly, std::uint8_t* d) {
        float cov = cornerCoverage(r, radius, pxLocal, lx, ly);
        if (cov <= 0) return;
        blend(d, static_cast<std::uint32_t>(px[0] * cov + 0.5f), static_cast<std::uint32_t>(px[1] * cov + 0.5f),
              static_cast<std::uint32_t>(px[2] * cov + 0.5f), static_cast<std::uint32_t>(px[3] * cov + 0.5f));
    };
    return rowsOn(s, m, r, [&](std::uint8_t* d, int n, float lx, float ly, float dx, float dy) {
        auto each = [&](int from, int to) {
            for (int i = from; i < to; ++i)
                shade(std::clamp(lx + dx * static_cast<float>(i), r.xMin(), r.xMax()),
                      std::clamp(ly + dy * static_cast<float>(i), r.yMin(), r.yMax()), d + static_cast<std::size_t>(i) * 4);
        };
        // A rotated row crosses the corner zones at changing heights, so each of its pixels is
        // shaded by itself.
        if (dy != 0) return each(0, n);
        float cy = std::clamp(ly, r.yMin(), r.yMax());
        if (cy >= r.yMin() + radius && cy <= r.yMax() - radius) return fillSpan(d, n, R, G, B, A);
        int x0 = 0, x1 = n;
        spanOf(lx, dx, r.xMin() + radius, r.xMax() - radius, x0, x1);
        // When the row shows nothing between the corners, spanOf may leave x0 beyond n or x1 below
        // 0. Using those as loop bounds would write outside the row, so the whole row is shaded
        // pixel by pixel instead.
        if (x0 >= x1) return each(0, n);
        each(0, x0);
        fillSpan(d + static_cast<std::size_t>(x0) * 4, x1 - x0, R, G, B, A);
        each(x1, n);
    });
}

// Each covered pixel's sample of a texture drawn over r: put(pixel, sample).
template <class Put> bool sampleTexture(const Surface& s, const Affine& m, Rect r, const Texture& tex, Rect src, Put&& put) {
    // Texels per local unit on each axis.
    const float sx = src.width / r.width, sy = src.height / r.height;
    // One sampler serves the whole draw, so neighbouring pixel rows that fall on the same texel
    // row reuse its pointers.
    Sampler sampler(tex, src);
    return rowsOn(s, m, r, [&](std::uint8_t* d, int n, float lx, float ly, float dx, float dy) {
        if (dy != 0) {  // rotated: texel rows change along the pixel row
            for (int i = 0; i < n; ++i, d += 4, lx += dx, ly += dy) {
                std::uint32_t s4[4];
                sampler(src.x + (std::clamp(lx, r.xMin(), r.xMax()) - r.x) * sx, src.y + (std::clamp(ly, r.yMin(), r.yMax()) - r.y) * sy, s4);
                put(d, s4);
            }
            return;
        }
        float ty = src.y + (std::clamp(ly, r.yMin(), r.yMax()) - r.y) * sy;
        // lx goes in unclamped because run() clamps each pixel to the region itself; clamping the
        // start would shift the rest of the run.
        sampler.run(src.x + (lx - r.x) * sx, dx * sx, ty, n, [&](int i, const std::uint32_t* s4) { put(d + static_cast<std::size_t>(i) * 4, s4); });
    });
}

// The nine-slice geometry: borders in local units (shrunk together when they do not fit) and
// the map from a local coordinate to a texel coordinate on each axis.
struct Slices {
    Rect r, src;
    SpriteBorder border;
    float bl, br, bb, bt;
    Slices(Rect rect, Rect source, SpriteBorder b, float unitsPerTexel) : r(rect), src(source), border(b) {
        bl = b.left * unitsPerTexel;
        br = b.right * unitsPerTexel;
        bb = b.bottom * unitsPerTexel;
        bt = b.top * unitsPerTexel;
        // Borders of 30 and 30 units in a width of 40 are scaled by 40 / 60 to 20 each. The middle
        // then has no width, while the border texels are still shown whole, squeezed.
        if (bl + br > r.width && bl + br > 0) {
            float k = r.width / (bl + br);
            bl *= k;
            br *= k;
        }
        if (bb + bt > r.height && bb + bt > 0) {
            float k = r.height / (bb + bt);
            bb *= k;
            bt *= k;
        }
    }
    // Maps an offset piecewise: each border stretches its own texels over its local size, and the
    // middle takes what is left. A border of 10 units holding 5 texels puts offset 4 at texel 2.
    // The tests for zero sizes avoid dividing by an absent border or middle.
    static float axis(float l, float start, float size, float b0, float b1, float t0, float tsize, float tb0, float tb1) {
        float off = l - start;
        if (off < b0) return t0 + (b0 > 0 ? off / b0 * tb0 : 0);
        if (off > size - b1) return t0 + tsize - (b1 > 0 ? (size - off) / b1 * tb1 : 0);
        float mid = size - b0 - b1, tmid = tsize - tb0 - tb1;
        return t0 + tb0 + (mid > 0 ? (off - b0) / mid * tmid : 0);
    }
    float texelX(float lx) const { return axis(lx, r.x, r.width, bl, br, src.x, src.width, border.left, border.right); }
    float texelY(float ly) const { return axis(ly, r.y, r.height, bb, bt, src.y, src.height, border.bottom, border.top); }
};

// Each covered pixel's sample of a nine-sliced texture drawn over r: put(pixel, sample).
template <class Put>
bool sampleSliced(const Surface& s, const Affine& m, Rect r, const Texture& tex, Rect src, SpriteBorder border, float unitsPerTexel,
                  Put&& put) {
    const Slices sl(r, src, border, unitsPerTexel);
    Sampler sampler(tex, src);
    // Texel x is linear in pixel x within each of the three columns (left border, middle, right
    // border), so an unrotated row is three stepped runs.
    const float mid = r.width - sl.bl - sl.br, tmid = src.width - border.left - border.right;
    // Neighbouring columns share an edge, so a pixel falls in one of them. The outer two reach a
    // unit beyond r, so that pixels let in at the rim by spanOf's tolerance still find a column.
    const float colLo[3] = {r.xMin() - 1, r.x + sl.bl, r.xMax() - sl.br}, colHi[3] = {r.x + sl.bl, r.xMax() - sl.br, r.xMax() + 1};
    // Texels per local unit inside each column, zero for a column of no width.
    const float colRate[3] = {sl.bl > 0 ? border.left / sl.bl : 0, mid > 0 ? tmid / mid : 0, sl.br > 0 ? border.right / sl.br : 0};
    return rowsOn(s, m, r, [&](std::uint8_t* d, int n, float lx, float ly, float dx, float dy) {
        if (dy != 0) {
            for (int i = 0; i < n; ++i, d += 4, lx += dx, ly += dy) {
                std::uint32_t s4[4];
                sampler(sl.texelX(std::clamp(lx, r.xMin(), r.xMax())), sl.texelY(std::clamp(ly, r.yMin(), r.yMax())), s4);
                put(d, s4);
            }
            return;
        }
        float rowTy = sl.texelY(std::clamp(ly, r.yMin(), r.yMax()));
        for (int col = 0; col < 3; ++col) {
            int x0 = 0, x1 = n;
            // Columns are located by their local range, not by pixel order, so a mirrored draw
            // with negative dx works too.
            spanOf(lx, dx, colLo[col], colHi[col], x0, x1);
            if (x0 >= x1) continue;
            // The exact map gives the texel at the column's first pixel; from there the column's
            // rate carries on.
            float tx = sl.texelX(std::clamp(lx + dx * static_cast<float>(x0), r.xMin(), r.xMax()));
            std::uint8_t* row = d + static_cast<std::size_t>(x0) * 4;
            sampler.run(tx, dx * colRate[col], rowTy, x1 - x0,
                        [&](int i, const std::uint32_t* s4) { put(row + static_cast<std::size_t>(i) * 4, s4); });
        }
    });
}

// What the key of an element composed at a placement holds for every kind.
ElementKey placedKey(ElementKey::Kind kind, const Affine& m, float phaseX, float phaseY, Rect r, Color color) {
    ElementKey key;
    key.kind = kind;
    key.scaleX = m.a;
    key.scaleY = m.d;
    key.phaseX = phaseX;
    key.phaseY = phaseY;
    key.r = r;
    key.color = color;
    return key;
}

}  // namespace

// The product applies o first and then this transform.
Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
            b * o.tx + d * o.ty + ty};
}

bool Affine::invert(Affine& out) const {
    float det = determinant();
    // A determinant this near zero means the area has collapsed. out is then left unwritten.
    if (std::abs(det) < 1e-12f || !std::isfinite(det)) return false;
    float id = 1 / det;
    // out must not be this same object, as its fields are written while the originals are still
    // being read.
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    // The translation uses the inverted matrix just stored in out, so these two lines have to
    // follow the four above.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

PixelRect PixelRect::intersect(const PixelRect& o) const {
    // Rectangles that do not meet give bounds that are crossed or equal, so users of the result
    // test empty() before looping.
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// cache may be null: drawComposed then composes the visible rows anew on each draw.
Rasterizer::Rasterizer(Texture& target, DrawCache* cache) : target_(target), cache_(cache) { resetClip(); }

void Rasterizer::resetClip() { clip_ = {0, 0, target_.width(), target_.height()}; }

// Keeping the clip inside the target is what lets the drawing loops write without bounds checks.
void Rasterizer::setClip(PixelRect r) { clip_ = r.intersect({0, 0, target_.width(), target_.height()}); }

void Rasterizer::clear(Color c) { clearRows(c, 0, target_.height()); }

// The clip plays no part here. Rows count from the top as stored, and limits outside the target
// are cut back.
void Rasterizer::clearRows(Color c, int y0, int y1) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, target_.height());
    if (y0 >= y1 || !paints()) return;
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255)); };
    // The target holds premultiplied colour, so alpha is multiplied in before rounding to bytes.
    std::uint8_t px[4] = {byte(c.r * c.a), byte(c.g * c.a), byte(c.b * c.a), byte(c.a)};
    const std::size_t row = static_cast<std::size_t>(target_.width()) * 4;
    std::uint8_t* d = target_.data() + static_cast<std::size_t>(y0) * row;
    std::size_t n = static_cast<std::size_t>(target_.width()) * static_cast<std::size_t>(y1 - y0);
    // Four equal bytes, as in transparent black or opaque white, can be set bytewise without
    // regard to pixel boundaries.
    if (px[0] == px[1] && px[1] == px[2] && px[2] == px[3]) std::memset(d, px[0], n * 4);
    else pixelrows::storeSolid(d, n, px);
    touched();
}

void Rasterizer::copy(const Texture& src) {
    if (!paints()) return;
    // Pictures of different sizes are lined up at their first stored row and column, and the
    // shared area is copied. Bytes go over as they are, ignoring the clip and without
    // premultiplying.
    int w = std::min(src.width(), target_.width()), h = std::min(src.height(), target_.height());
    for (int y = 0; y < h; ++y)
        std::memcpy(target_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(target_.width()) * 4,
                    src.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(src.width()) * 4, static_cast<std::size_t>(w) * 4);
    touched();
}

template <class Row> void Rasterizer::rows(const Affine& m, Rect r, Row&& row) {
    if (!paints()) return;
    // The target is marked as touched when its rows were reached, so a draw wholly outside the
    // clip leaves it unmarked.
    if (rowsOn(Surface{target_.data(), target_.width(), 0, clip_}, m, r, row)) touched();
}

template <class Shade> void Rasterizer::raster(const Affine& m, Rect r, Shade&& shade) {
    rows(m, r, [&](std::uint8_t* d, int n, float lx, float ly, float dx, float dy) {
        // Stepping can drift slightly over the edge of r, so the point is clamped before shade
        // uses it for ratios or texels.
        for (int i = 0; i < n; ++i, d += 4, lx += dx, ly += dy) shade(std::clamp(lx, r.xMin(), r.xMax()), std::clamp(ly, r.yMin(), r.yMax()), d);
    });
}

bool Rasterizer::place(const Affine& m, Rect r, Placement& p) {
    // A kept picture stands for scale and offset alone, so rotated or skewed draws are refused and
    // the caller paints them directly.
    if (m.b != 0 || m.c != 0) return false;
    const float v[] = {m.a, m.d, m.tx, m.ty, r.x, r.y, r.width, r.height};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    if (std::abs(m.a) < 1e-6f || std::abs(m.d) < 1e-6f || std::abs(m.tx) > 1e7f || std::abs(m.ty) > 1e7f) return false;
    // Whole pixels and a phase in 1/256 of a pixel: a placement moved by whole pixels composes
    // the same picture.
    constexpr float steps = 256;
    auto split = [&](float t, float& whole, float& phase) {
        whole = std::floor(t);
        // An offset of 12.3 splits into 12 and 77/256, which moves the draw by at most 1/512
        // pixel. 12.999 rounds up to a phase of 1, which is carried over to give 13 and 0.
        // Negative offsets work too: -0.25 is -1 and 0.75.
        phase = std::round((t - whole) * steps) / steps;
        if (phase >= 1) {
            phase -= 1;
            whole += 1;
        }
    };
    float wx, wy;
    split(m.tx, wx, p.phaseX);
    split(m.ty, wy, p.phaseY);
    float x0 = m.a * r.xMin() + p.phaseX, x1 = m.a * r.xMax() + p.phaseX;
    float y0 = m.d * r.yMin() + p.phaseY, y1 = m.d * r.yMax() + p.phaseY;
    // Negative scales mirror the rectangle and turn its edges round.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    float ix0 = std::floor(x0), iy0 = std::floor(y0), ix1 = std::ceil(x1), iy1 = std::ceil(y1);
    // Written as a negated condition so that a size that is not a number is refused as well.
    if (!(ix1 - ix0 >= 1 && ix1 - ix0 <= kMaxComposedSide && iy1 - iy0 >= 1 && iy1 - iy0 <= kMaxComposedSide)) return false;
    if (std::abs(ix0) > 1e7f || std::abs(iy0) > 1e7f) return false;
    p.w = static_cast<int>(ix1 - ix0);
    p.h = static_cast<int>(iy1 - iy0);
    // Scale 2 over local 0 to 10 with offset 12.3 spans about 0.3 to 20.3, so the picture is 21
    // wide and sits at x = 12. local then maps into the picture, whose first pixel is at 0.
    p.x = static_cast<int>(wx) + static_cast<int>(ix0);
    p.y = static_cast<int>(wy) + static_cast<int>(iy0);
    p.local = {m.a, 0, 0, m.d, p.phaseX - ix0, p.phaseY - iy0};
    return true;
}

template <class Compose> void Rasterizer::drawComposed(const ElementKey& key, const Placement& p, Compose&& compose) {
    PixelRect at = PixelRect{p.x, p.y, p.x + p.w, p.y + p.h}.intersect(clip_);
    // An element outside the clip is dropped before the cache is asked, so it is neither looked up
    // nor composed.
    if (at.empty()) return;
    const std::size_t tw = static_cast<std::size_t>(target_.width()), pw = static_cast<std::size_t>(p.w);
    const int n = at.x1 - at.x0;
    auto targetRow = [&](int y) { return target_.data() + (static_cast<std::size_t>(y) * tw + static_cast<std::size_t>(at.x0)) * 4; };
    const DrawCache::Picture* pic = nullptr;
    // In Read use the cache is looked at and not added to; a miss falls through to composing row
    // by row below.
    if (cache_ && use_ == CacheUse::Read) {
        pic = cache_->peek(key);
    } else if (cache_) {
        pic = cache_->find(key);
        if (!pic) {
            if (DrawCache::Picture* fresh = cache_->keep(key, p.w, p.h)) {
                // The whole picture is composed, not just the clipped part, because later draws
                // with this key may show other parts of it.
                compose(Surface{fresh->pixels.data(), p.w, 0, {0, 0, p.w, p.h}});
                pic = fresh;
            }
        }
    }
    // This test comes after the cache work, so a pass that does not paint can still fill the
    // cache.
    if (!paints()) return;
    if (pic) {
        for (int y = at.y0; y < at.y1; ++y)
            pixelrows::blendPremultiplied(
                targetRow(y), pic->pixels.data() + (static_cast<std::size_t>(y - p.y) * pw + static_cast<std::size_t>(at.x0 - p.x)) * 4, n);
    } else {
        // Not kept: each row that shows is composed alone (rows do not depend on each other).
        scratch_.resize(pw * 4);
        for (int y = at.y0; y < at.y1; ++y) {
            const int py = y - p.y;
            // compose blends, and skips pixels outside the shape, so remains of the previous row
            // would show through without this.
            std::fill(scratch_.begin(), scratch_.end(), std::uint8_t{0});
            // The surface starts at row py and is clipped to that one row, so the scratch buffer
            // need hold no more than a single row of the picture.
            compose(Surface{scratch_.data(), p.w, py, {0, py, p.w, py + 1}});
            pixelrows::blendPremultiplied(targetRow(y), scratch_.data() + static_cast<std::size_t>(at.x0 - p.x) * 4, n);
        }
    }
    touched();
}

void Rasterizer::fillRect(const Affine& m, Rect r, Color c, float radius, const FillMask* fill) {
    float a = clamp01(c.a);
    if (a <= 0) return;
    float pr = clamp01(c.r) * a * 255, pg = clamp01(c.g) * a * 255, pb = clamp01(c.b) * a * 255, pa = a * 255;
    // Corners cannot take more than half the shorter side: radius 8 on a 40 by 10 rectangle
    // becomes 5.
    radius = std::min(radius, std::min(r.width, r.height) * 0.5f);
    if (radius <= 0 && !fill) {
        auto R = static_cast<std::uint32_t>(pr + 0.5f), G = static_cast<std::uint32_t>(pg + 0.5f),
             B = static_cast<std::uint32_t>(pb + 0.5f), A = static_cast<std::uint32_t>(pa + 0.5f);
        rows(m, r, [&](std::uint8_t* d, int n, float, float, float, float) { fillSpan(d, n, R, G, B, A); });
        return;
    }
    // The key holds nothing about the mask, so two masks would share one picture; masked draws
    // therefore go straight to the target, here and in the texture draws.
    if (fill) {
        float pxLocal = 1 / std::max(1e-6f, std::sqrt(std::abs(m.determinant())));
        return raster(m, r, [&](float lx, float ly, std::uint8_t* d) {
            if (!filled(*fill, (lx - r.x) / r.width, (ly - r.y) / r.height)) return;
            float cov = radius > 0 ? cornerCoverage(r, radius, pxLocal, lx, ly) : 1;
            if (cov <= 0) return;
            blend(d, static_cast<std::uint32_t>(pr * cov + 0.5f), static_cast<std::uint32_t>(pg * cov + 0.5f),
                  static_cast<std::uint32_t>(pb * cov + 0.5f), static_cast<std::uint32_t>(pa * cov + 0.5f));
        });
    }
    const float px[4] = {pr, pg, pb, pa};
    Placement p;
    if (place(m, r, p)) {
        ElementKey key = placedKey(ElementKey::Kind::Rounded, m, p.phaseX, p.phaseY, r, c);
        key.radius = radius;
        return drawComposed(key, p, [&](const Surface& s) { roundedOn(s, p.local, r, px, radius); });
    }
    // Reached when place() refuses, for instance for a rotated rectangle or one too large to keep.
    if (paints() && roundedOn(Surface{target_.data(), target_.width(), 0, clip_}, m, r, px, radius)) touched();
}

void Rasterizer::drawTexture(const Affine& m, Rect r, const Texture& tex, Rect src, Color tint, const FillMask* fill) {
    if (tex.empty() || src.width <= 0 || src.height <= 0) return;
    if (clamp01(tint.a) <= 0) return;
    std::uint32_t tn[4];
    tintOf(tint, tn);
    // raster clamps the local point to r, so the ratios given to filled() stay within 0..1.
    if (fill) {
        float sx = src.width / r.width, sy = src.height / r.height;
        Sampler sampler(tex, src);
        return raster(m, r, [&](float lx, float ly, std::uint8_t* d) {
            if (!filled(*fill, (lx - r.x) / r.width, (ly - r.y) / r.height)) return;
            std::uint32_t s4[4];
            sampler(src.x + (lx - r.x) * sx, src.y + (ly - r.y) * sy, s4);
            blendTinted(d, s4, tn);
        });
    }
    const bool plain = untinted(tn);
    auto tinted = [&](std::uint8_t* d, const std::uint32_t* s4) { plain ? blendUntinted(d, s4) : blendTinted(d, s4, tn); };
    Placement p;
    if (place(m, r, p)) {
        ElementKey key = placedKey(ElementKey::Kind::Texture, m, p.phaseX, p.phaseY, r, tint);
        // Among the key's fields this is the one that tells the texture's content apart; size and
        // region alone could match another texture.
        key.content = tex.version();
        key.src = src;
        return drawComposed(key, p, [&](const Surface& s) { sampleTexture(s, p.local, r, tex, src, tinted); });
    }
    bool drew = paints() && sampleTexture(Surface{target_.data(), target_.width(), 0, clip_}, m, r, tex, src, tinted);
    if (drew) touched();
}

void Rasterizer::drawSliced(const Affine& m, Rect r, const Texture& tex, Rect src, SpriteBorder border, float unitsPerTexel,
                            Color tint, const FillMask* fill) {
    // Without borders the nine-slice is a plain stretch, and passing it on lets both share the
    // same kept pictures.
    if (!border.any()) return drawTexture(m, r, tex, src, tint, fill);
    if (tex.empty() || src.width <= 0 || src.height <= 0 || r.width <= 0 || r.height <= 0) return;
    if (clamp01(tint.a) <= 0) return;
    std::uint32_t tn[4];
    tintOf(tint, tn);
    if (fill) {
        const Slices sl(r, src, border, unitsPerTexel);
        Sampler sampler(tex, src);
        return raster(m, r, [&](float lx, float ly, std::uint8_t* d) {
            if (!filled(*fill, (lx - r.x) / r.width, (ly - r.y) / r.height)) return;
            std::uint32_t s4[4];
            sampler(sl.texelX(lx), sl.texelY(ly), s4);
            blendTinted(d, s4, tn);
        });
    }
    const bool plain = untinted(tn);
    auto tinted = [&](std::uint8_t* d, const std::uint32_t* s4) { plain ? blendUntinted(d, s4) : blendTinted(d, s4, tn); };
    Placement p;
    if (place(m, r, p)) {
        ElementKey key = placedKey(ElementKey::Kind::Sliced, m, p.phaseX, p.phaseY, r, tint);
        key.content = tex.version();
        key.src = src;
        // Border and scale both move the seams between slices, so draws that differ in either need
        // separate pictures.
        key.border = border;
        key.unitsPerTexel = unitsPerTexel;
        return drawComposed(key, p, [&](const Surface& s) { sampleSliced(s, p.local, r, tex, src, border, unitsPerTexel, tinted); });
    }
    bool drew = paints() && sampleSliced(Surface{target_.data(), target_.width(), 0, clip_}, m, r, tex, src, border, unitsPerTexel, tinted);
    if (drew) touched();
}

void Rasterizer::drawCoverage(const Affine& m, Rect r, const std::uint8_t* cov, int w, int h, Color c) {
    if (!cov || w <= 0 || h <= 0 || !paints()) return;
    float a = clamp01(c.a);
    if (a <= 0) return;
    // These stay in 0..1, unlike in fillRect, because the coverage bytes bring the factor of 255.
    float pr = clamp01(c.r) * a, pg = clamp01(c.g) * a, pb = clamp01(c.b) * a;
    // Unscaled, unrotated glyphs (the usual case) are copied pixel for pixel.
    bool upright = std::abs(m.b) < 1e-6f && std::abs(m.c) < 1e-6f && m.a > 0 && m.d < 0 &&
                   std::abs(m.a * r.width - static_cast<float>(w)) < 0.01f && std::abs(-m.d * r.height - static_cast<float>(h)) < 0.01f;
    if (upright) {
        Vec2 topLeft = m.apply({r.xMin(), r.yMax()});
        // The corner is rounded to a whole pixel, which keeps the bitmap's own edges instead of
        // smearing them over two pixels.
        int x0 = static_cast<int>(std::lround(topLeft.x)), y0 = static_cast<int>(std::lround(topLeft.y));
        PixelRect box = PixelRect{x0, y0, x0 + w, y0 + h}.intersect(clip_);
        if (box.empty()) return;
        const std::size_t tw = static_cast<std::size_t>(target_.width());
        // The table outlives the call, so a run of glyphs in one colour builds it once.
        if (lutColor_[0] != pr || lutColor_[1] != pg || lutColor_[2] != pb || lutColor_[3] != a) {
            // The colour in 0.16 fixed point: coverage times it is the premultiplied byte.
            auto q = [](float v) { return static_cast<std::uint32_t>(v * 65536.0f + 0.5f); };
            const std::uint32_t qc[4] = {q(pr), q(pg), q(pb), q(a)};
            for (std::uint32_t k = 0; k < 256; ++k)
                for (int ch = 0; ch < 4; ++ch) coverageLut_[k][ch] = static_cast<std::uint8_t>((qc[ch] * k + 32768) >> 16);
            lutColor_[0] = pr;
            lutColor_[1] = pg;
            lutColor_[2] = pb;
            lutColor_[3] = a;
        }
        for (int y = box.y0; y < box.y1; ++y) {
            // Rows and columns cut off by the clip are skipped in the bitmap too.
            const std::uint8_t* row = cov + static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(w) + (box.x0 - x0);
            std::uint8_t* d = target_.data() + (static_cast<std::size_t>(y) * tw + static_cast<std::size_t>(box.x0)) * 4;
            pixelrows::blendCoverage(d, row, box.x1 - box.x0, coverageLut_);
        }
        touched();
        return;
    }
    float sx = static_cast<float>(w) / r.width, sy = static_cast<float>(h) / r.height;
    raster(m, r, [&](float lx, float ly, std::uint8_t* d) {
        // The half moves texel centres to whole numbers, so the floor and fraction below give the
        // two neighbours and their weights.
        float x = (lx - r.x) * sx - 0.5f, y = (r.yMax() - ly) * sy - 0.5f;  // rows from the top
        int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
        auto at = [&](int xx, int yy) -> float {
            // Outside the bitmap coverage counts as zero, so the edges of a scaled or rotated
            // glyph fade out.
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) return 0;
            return cov[static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(xx)];
        };
        float k = at(x0, y0) * (1 - fx) * (1 - fy) + at(x0 + 1, y0) * fx * (1 - fy) + at(x0, y0 + 1) * (1 - fx) * fy +
                  at(x0 + 1, y0 + 1) * fx * fy;
        // Coverage under half a step would round to nothing.
        if (k < 0.5f) return;
        blend(d, static_cast<std::uint32_t>(pr * k + 0.5f), static_cast<std::uint32_t>(pg * k + 0.5f),
              static_cast<std::uint32_t>(pb * k + 0.5f), static_cast<std::uint32_t>(a * k + 0.5f));
    });
}

}  // namespace qb
