#pragma once
// A small software rasteriser over an RGBA texture: filled and rounded rectangles, textured
// rectangles (bilinear), nine-sliced rectangles, partial fills, and coverage bitmaps (glyphs),
// each given as a rectangle in some local space and an affine map from that space to pixels,
// so rotation and scale come for free. Blending is source-over; a clip rectangle limits every
// draw. The same code draws headless pictures and window frames.
//
// An unrotated sprite, nine-sliced or rounded panel is composed alone at its own whole-pixel
// origin (its placement's fraction of a pixel rounded to 1/256) and that picture is blended in,
// so its pixels never depend on where the clip cuts it or on which whole pixel it sits; with a
// DrawCache the picture is kept for the next draws. Bad geometry (NaN, zero scale, huge
// rectangles) draws nothing or what fits; nothing here fails.
#include <cstdint>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"

namespace qb {

// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Affine operator*(const Affine& o) const;  // this after o
    bool invert(Affine& out) const;
    float determinant() const { return a * d - b * c; }
    static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
};

struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect intersect(const PixelRect& o) const;
};

struct FillMask {
    FillMethod method = FillMethod::Horizontal;
    int origin = 0;
    float amount = 1;
    bool clockwise = true;
};

class DrawCache;
struct ElementKey;

class Rasterizer {
public:
    // cache: element pictures kept between draws; without one each is composed as it is drawn,
    // with the same pixels.
    explicit Rasterizer(Texture& target, DrawCache* cache = nullptr);

    // How draws use the cache. Full: find, keep, compose and blend. Prepare: only find and
    // keep (composing what is newly kept) what the draws would blend, painting nothing: a pass
    // made before several rasterisers paint rows of one target at once with Read, which only
    // reads the cache (a picture not kept is composed row by row) and leaves the target's
    // version for the caller to renew once they are all done.
    enum class CacheUse : std::uint8_t { Full, Prepare, Read };
    void setCacheUse(CacheUse use) { use_ = use; }

    Texture& target() { return target_; }
    void clear(Color c);
    // The same for rows y0..y1 (half-open) alone.
    void clearRows(Color c, int y0, int y1);
    PixelRect clip() const { return clip_; }
    void setClip(PixelRect r);
    void resetClip();

    void fillRect(const Affine& m, Rect r, Color c, float cornerRadius = 0, const FillMask* fill = nullptr);
    // src: texture pixels, (0, 0) at the texture's bottom-left corner.
    void drawTexture(const Affine& m, Rect r, const Texture& tex, Rect src, Color tint, const FillMask* fill = nullptr);
    // Borders in texture pixels; unitsPerTexel maps them to local units (shrunk when the
    // rectangle is smaller than its borders).
    void drawSliced(const Affine& m, Rect r, const Texture& tex, Rect src, SpriteBorder border, float unitsPerTexel,
                    Color tint, const FillMask* fill = nullptr);
    // 8-bit coverage, rows top to bottom, stretched over r.
    void drawCoverage(const Affine& m, Rect r, const std::uint8_t* coverage, int w, int h, Color c);
    // The texture's pixels replace the target's (same size; the overlap otherwise).
    void copy(const Texture& src);

    // The largest side of an element composed alone; larger ones are drawn straight.
    static constexpr int kMaxComposedSide = 8192;

private:
    // Where an unrotated element's own picture goes: its size, its origin in the target, the
    // map from local units into the picture, and the sub-pixel phase the map carries.
    struct Placement {
        Affine local;
        int x = 0, y = 0, w = 0, h = 0;
        float phaseX = 0, phaseY = 0;
    };
    static bool place(const Affine& m, Rect r, Placement& out);
    // Blends the element's picture (kept, newly kept, or composed row by row) through the
    // clip; compose(surface) paints the picture's rows that the surface holds.
    template <class Compose> void drawComposed(const ElementKey& key, const Placement& p, Compose&& compose);
    // Each pixel row the rectangle covers, as row(first pixel, count, local point of its centre,
    // local step per pixel).
    template <class Row> void rows(const Affine& m, Rect r, Row&& row);
    // Each covered pixel: shade(local x, local y, pixel).
    template <class Shade> void raster(const Affine& m, Rect r, Shade&& shade);
    bool paints() const { return use_ != CacheUse::Prepare; }
    void touched() {
        if (use_ == CacheUse::Full) target_.touch();
    }

    Texture& target_;
    PixelRect clip_;
    DrawCache* cache_;
    CacheUse use_ = CacheUse::Full;
    std::vector<std::uint8_t> scratch_;  // one composed row
    // Glyph colours: the premultiplied pixel for each coverage byte, for the last colour.
    std::uint8_t coverageLut_[256][4] = {};
    float lutColor_[4] = {-1, -1, -1, -1};
};

}  // namespace qb
