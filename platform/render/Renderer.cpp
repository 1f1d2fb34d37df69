/*
 * Turns the scene's canvases and world labels into one picture. drawFrame walks the objects into a
 * flat list of drawings, each with its map to pixels, colour and clip, and compares that list with
 * the previous frame's. An equal list leaves the old pixels standing; otherwise paint sorts the
 * drawings into bands of rows and blends them in list order, on one or more threads. Text runs are
 * shared between frames so that unchanged text compares equal by pointer. The window hook and the
 * screenshot methods all read the same frame_, which the next drawFrame may repaint.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/render/PaintWorkers.h"
#include "platform/render/PictureCodec.h"
#include "platform/render/Window.h"
#include "platform/runtime/App.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Mask.h"
#include "platform/ui/TextGraphic.h"
#include "platform/ui/UiRegistry.h"
#include "platform/ui/WorldLabel.h"

namespace qb {

namespace {

// The object's own placement as a 2D map (an orthographic view of its 3D transform).
Affine localAffine(const SceneObject& o) {
    const Transform& t = o.transform();
    // The scaled x and y axes are turned in 3D and their z is dropped, so a turn out of the plane
    // shows as squashing: 60 degrees about y leaves half the width.
    Vec3 ex = t.localRotation.rotate({t.localScale.x, 0, 0});
    Vec3 ey = t.localRotation.rotate({0, t.localScale.y, 0});
    return {ex.x, ex.y, ey.x, ey.y, t.localPosition.x, t.localPosition.y};
}

Affine worldAffine(const SceneObject& o) {
    Affine m = localAffine(o);
    // The object's own map applies first and each ancestor's after it, so every parent multiplies
    // from the left.
    for (const SceneObject* p = o.parent(); p; p = p->parent()) m = localAffine(*p) * m;
    return m;
}

Color withAlpha(Color c, float k) { return {c.r, c.g, c.b, c.a * k}; }

// The pixels that r mapped by m may touch, with room for rounding.
PixelRect pixelBounds(const Affine& m, Rect r) {
    Vec2 c[4] = {m.apply({r.xMin(), r.yMin()}), m.apply({r.xMax(), r.yMin()}), m.apply({r.xMax(), r.yMax()}),
                 m.apply({r.xMin(), r.yMax()})};
    // A rotation or a y flip can make any corner the extreme one, so all four are compared.
    float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return {};
    // The clamp keeps the conversion to int in range for huge geometry. With the margin of two
    // pixels, 3.2 to 7.5 becomes 1 to 10, and a rectangle of zero size still gets non-empty
    // bounds.
    auto lo = [](float v) { return static_cast<int>(std::floor(std::clamp(v, -1e7f, 1e7f))) - 2; };
    auto hi = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e7f, 1e7f))) + 2; };
    return {lo(x0), lo(y0), hi(x1), hi(y1)};
}

// Pictures on their way to a file in the background are copies into buffers that earlier ones
// used: a fresh buffer the size of a screen takes a page fault on every page as it is filled.
class SparePictures {
public:
    static SparePictures& process() {
        static SparePictures spares;
        return spares;
    }
    // Gives an empty texture when none is spare, and otherwise one of whatever size it last had,
    // so the caller must check the size. The lock is needed because give runs on the saving
    // threads.
    Texture take() {
        std::lock_guard lock(mutex_);
        if (kept_.empty()) return {};
        Texture t = std::move(kept_.back());
        kept_.pop_back();
        return t;
    }
    // Takes ownership; beyond kKept pictures the buffer is simply freed, which bounds the memory
    // held after a burst of screenshots.
    void give(Texture t) {
        std::lock_guard lock(mutex_);
        if (kept_.size() < kKept) kept_.push_back(std::move(t));
    }

private:
    static constexpr std::size_t kKept = 2;
    std::mutex mutex_;
    std::vector<Texture> kept_;
};

}  // namespace

Renderer::Renderer(App& app) : app_(app) {}

// Registers the Draw hook once, when a window or a screenshot first needs it; until then the phase
// costs nothing.
void Renderer::ensureHook() {
    if (hook_) return;
    hook_ = app_.addHook(Phase::Draw, [this] { drawPhase(); });
}

void Renderer::attachWindow(Window* w) {
    window_ = w;
    if (w) ensureHook();
}

// The file is written in the next Draw phase that runs, and done is called from there with the
// result.
void Renderer::requestScreenshot(std::string path, std::function<void(bool)> done) {
    pending_.push_back({std::move(path), std::move(done)});
    ensureHook();
}

void Renderer::drawPhase() {
    if (!window_ && pending_.empty()) return;
    const Texture& f = drawFrame();
    if (window_) window_->present(f, kept_);
    // The list is moved out first because a done callback may request another screenshot: that one
    // lands in the emptied pending_ and waits for the next Draw phase, instead of growing the
    // vector being looped over.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& p : pending) {
        std::string error;
        bool ok = PictureCodec::savePng(f, p.path, &error);
        if (!ok) app_.log().error("screenshot {}: {}", p.path, error);
        if (p.done) p.done(ok);
    }
}

// Draws and saves at once, without waiting for the Draw phase; returns false after logging if the
// file can't be written.
bool Renderer::saveScreenshot(const std::string& path) {
    const Texture& f = drawFrame();
    std::string error;
    if (!PictureCodec::savePng(f, path, &error)) {
        app_.log().error("screenshot {}: {}", path, error);
        return false;
    }
    return true;
}

// The frame is drawn and copied on the calling thread, since frame_ may be repainted while the
// file is being written; encoding and writing run on another thread. The future comes from
// std::async, so destroying it waits for the save: a caller that drops it at once gets a blocking
// call.
std::future<bool> Renderer::saveScreenshotInBackground(const std::string& path) {
    auto log = app_.logger();
    const Texture& frame = drawFrame();
    Texture picture = SparePictures::process().take();
    // The copy below writes into existing pixels, so both pictures must have the same size first.
    if (picture.width() != frame.width() || picture.height() != frame.height()) picture.resize(frame.width(), frame.height());
    std::copy(frame.pixels().begin(), frame.pixels().end(), picture.pixels().begin());
    // The task owns the picture, the path and its own logger handle, and so doesn't touch the
    // Renderer. It is mutable so that the picture can be moved back to the spares at the end.
    return std::async(std::launch::async, [picture = std::move(picture), path, log]() mutable {
        std::string error;
        const bool ok = PictureCodec::savePng(picture, path, &error);
        if (!ok) log->error("screenshot {}: {}", path, error);
        SparePictures::process().give(std::move(picture));
        return ok;
    });
}

// An empty result means that encoding failed; the reason goes to the log.
std::vector<std::uint8_t> Renderer::screenshotPng() {
    std::string error;
    auto bytes = PictureCodec::encodePng(drawFrame(), &error);
    if (bytes.empty()) app_.log().error("screenshot: {}", error);
    return bytes;
}

std::size_t Renderer::RunKeyHash::operator()(const RunKey& k) const {
    auto bits = [](float f) {
        f += 0.0f;  // -0 and 0 are the same colour
        std::uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return static_cast<std::uint64_t>(u);
    };
    std::uint64_t h = k.layout * 0x9E3779B97F4A7C15ull;
    // Multiplying after each channel makes their order count, so red and blue of the same strength
    // don't simply cancel or coincide.
    for (float f : {k.color.r, k.color.g, k.color.b, k.color.a}) h = (h ^ bits(f)) * 0x100000001B3ull;
    return static_cast<std::size_t>(h ^ (k.onlyVisible ? 1u : 0u));
}

// Compares just the fields that the kind uses. A drawing's clip is left out on purpose: it repeats
// the last Clip op in the same list, so two lists that match up to here have the same clip. That
// holds as long as clips change through Lister::setClip alone.
bool Renderer::Op::operator==(const Op& o) const {
    auto same = [](const Affine& x, const Affine& y) {
        return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
    };
    auto sameClip = [](const PixelRect& x, const PixelRect& y) { return x.x0 == y.x0 && x.y0 == y.y0 && x.x1 == y.x1 && x.y1 == y.y1; };
    auto sameFill = [](const FillMask& x, const FillMask& y) {
        return x.method == y.method && x.origin == y.origin && x.amount == y.amount && x.clockwise == y.clockwise;
    };
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::Clear: return color == o.color;
        case Kind::Clip: return sameClip(clip, o.clip);
        case Kind::Fill:
            return same(m, o.m) && r == o.r && color == o.color && radius == o.radius && hasFill == o.hasFill &&
                   (!hasFill || sameFill(fill, o.fill));
        case Kind::Texture:
        case Kind::Sliced:
            // The version catches a texture whose pixels changed in place behind the same pointer.
            return same(m, o.m) && r == o.r && color == o.color && texture == o.texture && textureVersion == o.textureVersion &&
                   src == o.src && border == o.border && unitsPerTexel == o.unitsPerTexel && hasFill == o.hasFill &&
                   (!hasFill || sameFill(fill, o.fill));
        // Runs are compared by pointer, which works because listGlyphs hands out last frame's run
        // for the same key. A rebuilt run with equal glyphs counts as different and costs one
        // repaint.
        case Kind::Glyphs: return same(m, o.m) && run == o.run;
    }
    return false;
}

// Replaces the clip and doesn't nest it: a caller that wants nesting intersects with the old clip
// itself. The op is recorded for comparing frames, as paint skips it.
void Renderer::Lister::setClip(PixelRect c) {
    clip = c.intersect(bounds);
    Op op;
    op.kind = Op::Kind::Clip;
    op.clip = clip;
    ops.push_back(std::move(op));
}

// Stamps the current clip on the drawing, so that it can later be painted in any band without
// replaying the ops before it.
void Renderer::Lister::draw(Op&& op) {
    op.clip = clip;
    ops.push_back(std::move(op));
}

const Texture& Renderer::drawFrame() {
    Screen& s = app_.screen();
    // At least one pixel each way, so a screen of zero size still gives a valid frame.
    int w = std::clamp(s.width, 1, 16384), h = std::clamp(s.height, 1, 16384);
    bool resized = frame_.width() != w || frame_.height() != h;
    if (resized) frame_.resize(w, h);
    Canvas::forceUpdateCanvases(app_);
    drawn_ = 0;
    // After last frame's swap these hold the contents of the frame before it. The last frame's
    // list and runs stay untouched in lastOps_ and lastRuns_, where they are needed below.
    ops_.clear();
    runs_.clear();
    Lister l{ops_, {0, 0, w, h}, {0, 0, w, h}};
    Camera* cam = Camera::main(app_);
    Color bg = cam ? cam->backgroundColor() : clear_;
    bg.a = 1;  // the screen is opaque
    Op clear;
    clear.kind = Op::Kind::Clear;
    clear.color = bg;
    ops_.push_back(std::move(clear));

    // Pixels have y down; UI space has y up.
    Affine flip{1, 0, 0, -1, 0, static_cast<float>(h)};
    auto roots = app_.service<UiRegistry>().rootsInDrawOrder();
    if (cam) {
        Vec3 cp = cam->object().position();
        float k = cam->pixelsPerUnit();
        // Read from right to left: centre on the camera, scale to pixels, move to the middle of
        // the screen. With 800 by 600, k = 100 and the camera at (1, 0), world point (2, 1) goes
        // to (100, 100), then (500, 400), and the flip makes it pixel (500, 200).
        Affine view = Affine::translate(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f) * Affine::scale(k, k) *
                      Affine::translate(-cp.x, -cp.y);
        for (auto* c : roots)
            if (c->mode() == CanvasMode::World) {
                // listTree applies the canvas object's own placement, so the map passed in stops
                // at its parent; otherwise that placement would count twice.
                Affine parent = c->object().parent() ? worldAffine(*c->object().parent()) : Affine{};
                listTree(l, c->object(), flip * view * parent, 1, true);
            }
        listWorldLabels(l);
    }
    // Listed last, so screen canvases cover the world canvases and labels.
    for (auto* c : roots)
        if (c->mode() == CanvasMode::ScreenSpace) listTree(l, c->object(), flip, 1, false);

    // A resized frame must be painted even if the list is the same. The first frame is painted
    // too, as its list holds at least the Clear op and lastOps_ is empty.
    kept_ = !resized && ops_ == lastOps_;
    if (!kept_) paint();
    std::swap(ops_, lastOps_);
    std::swap(runs_, lastRuns_);
    return frame_;
}

// The frame is painted in bands of rows small enough to stay in the processor's cache while
// every drawing that reaches them is blended in; rows are painted independently of each other,
// so the picture is the one painting drawing by drawing over the whole frame gives.
void Renderer::paint() {
    const int w = frame_.width(), h = frame_.height(), rowsPer = bandRows_;
    // Rounds up so that a short last band is counted: 1080 rows in bands of 64 give 17 bands, the
    // last with 56 rows. bandRows_ must be above zero.
    const auto count = static_cast<std::size_t>((h + rowsPer - 1) / rowsPer);
    if (bands_.size() < count) bands_.resize(count);
    for (auto& b : bands_) b.clear();
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const Op& op = ops_[i];
        if (op.kind == Op::Kind::Clip) continue;  // every drawing carries its clip
        PixelRect at{0, 0, w, h};
        if (op.kind == Op::Kind::Glyphs) {
            // Starts inside out, so the first glyph's bounds take over and a run without usable
            // glyphs stays empty.
            PixelRect run{w, h, 0, 0};
            for (const GlyphRun::Glyph& g : op.run->glyphs) {
                const PixelRect p = pixelBounds(op.m, g.r);
                if (p.empty()) continue;
                run = {std::min(run.x0, p.x0), std::min(run.y0, p.y0), std::max(run.x1, p.x1), std::max(run.y1, p.y1)};
            }
            at = run.intersect(op.clip).intersect(at);
        } else if (op.kind != Op::Kind::Clear) {
            at = pixelBounds(op.m, op.r).intersect(op.clip).intersect(at);
        }
        if (at.empty()) continue;
        // Ops are filed in list order, which keeps the painting order within a band. y1 is
        // exclusive, hence the - 1: with 64 rows per band, rows 60 to 130 reach bands 0 to 2,
        // while rows 60 to 128 stop at band 1.
        for (int b = at.y0 / rowsPer, last = (at.y1 - 1) / rowsPer; b <= last; ++b) bands_[static_cast<std::size_t>(b)].push_back(static_cast<std::uint32_t>(i));
    }
    auto paintBand = [&](Rasterizer& r, std::size_t b) {
        const PixelRect band{0, static_cast<int>(b) * rowsPer, w, std::min(h, static_cast<int>(b + 1) * rowsPer)};
        for (std::uint32_t i : bands_[b]) {
            const Op& op = ops_[i];
            if (op.kind == Op::Kind::Clear) {
                r.clearRows(op.color, band.y0, band.y1);
                continue;
            }
            // Cutting the clip to the band keeps a painter inside its own rows; painters running
            // at once rely on this to share frame_ without a lock.
            r.setClip(op.clip.intersect(band));
            paintOp(r, op, band);
        }
    };
    auto& workers = PaintWorkers::shared();
    const std::size_t painters = std::min({static_cast<std::size_t>(paintThreads_), workers.workers() + 1, count});
    // A single painter uses the cache in Full mode, finding and keeping pictures as it goes, so it
    // needs no separate pass and renews the frame's version itself.
    if (painters <= 1) {
        Rasterizer r(frame_, &cache_);
        for (std::size_t b = 0; b < count; ++b) paintBand(r, b);
        return;
    }
    // The cache changes only here, in list order; then the painters only read it. Painter k
    // takes every painters-th band from k, so busy rows spread over them.
    Rasterizer prepare(frame_, &cache_);
    prepare.setCacheUse(Rasterizer::CacheUse::Prepare);
    for (const Op& op : ops_)
        if (op.kind == Op::Kind::Fill || op.kind == Op::Kind::Texture || op.kind == Op::Kind::Sliced) {
            // The whole clip is used here, not one band's part, because a kept picture serves all
            // the bands it reaches.
            prepare.setClip(op.clip);
            paintOp(prepare, op, {0, 0, w, h});
        }
    workers.run(painters, [&](std::size_t k) {
        // Each painter needs its own Rasterizer, since the clip, the scratch row and the glyph
        // colour table are state inside it.
        Rasterizer r(frame_, &cache_);
        r.setCacheUse(Rasterizer::CacheUse::Read);
        // With 3 painters and 8 bands, painter 0 takes bands 0, 3 and 6, painter 1 takes 1, 4 and
        // 7, and painter 2 takes 2 and 5, so no band has two painters.
        for (std::size_t b = k; b < count; b += painters) paintBand(r, b);
    });
    frame_.touch();
}

// Expects the caller to have set r's clip already; band serves just to skip glyphs that can't
// reach it. Clear is handled by paintBand, which knows the rows.
void Renderer::paintOp(Rasterizer& r, const Op& op, const PixelRect& band) const {
    const FillMask* fm = op.hasFill ? &op.fill : nullptr;
    switch (op.kind) {
        case Op::Kind::Clear:
        case Op::Kind::Clip: break;
        case Op::Kind::Fill: r.fillRect(op.m, op.r, op.color, op.radius, fm); break;
        case Op::Kind::Texture: r.drawTexture(op.m, op.r, *op.texture, op.src, op.color, fm); break;
        case Op::Kind::Sliced: r.drawSliced(op.m, op.r, *op.texture, op.src, op.border, op.unitsPerTexel, op.color, fm); break;
        case Op::Kind::Glyphs:
            // Each glyph is painted in the bands its own bounds reach, as if it were a drawing
            // of its own.
            for (const GlyphRun::Glyph& g : op.run->glyphs) {
                if (pixelBounds(op.m, g.r).intersect(op.clip).intersect(band).empty()) continue;
                r.drawCoverage(op.m, g.r, g.bitmap->coverage.data(), g.bitmap->width, g.bitmap->height, g.color);
            }
            break;
    }
}

// Looks for the run among this frame's, then last frame's, and builds it if neither has it. A run
// found in the last frame is carried into runs_, so it lives on while it is used in consecutive
// frames and is dropped after that.
void Renderer::listGlyphs(Lister& l, const Affine& m, const TextGenerator& gen, Color col, bool onlyVisible) {
    const RunKey key{gen.layoutId(), col, onlyVisible};
    std::shared_ptr<const GlyphRun> run;
    if (auto it = runs_.find(key); it != runs_.end()) {
        run = it->second;
    } else if (auto last = lastRuns_.find(key); last != lastRuns_.end()) {
        run = last->second;
        runs_.emplace(key, run);
    } else {
        auto made = std::make_shared<GlyphRun>();
        made->font = gen.settings().font;
        float toLocal = 1 / gen.settings().scaleFactor;
        for (const PlacedGlyph& pg : gen.glyphs()) {
            if (onlyVisible && !pg.visible) continue;
            const GlyphBitmap* gb = made->font->glyph(pg.codepoint, pg.size, pg.style);
            if (!gb || gb->coverage.empty()) continue;
            // Bitmap offsets are in font pixels, with top measured up from the pen. With a scale
            // factor of 2, pen (10, 20), left 2, top 12 and a bitmap of 10 by 16, the rectangle
            // starts at (11, 18) and is 5 by 8.
            Rect r{pg.pen.x + static_cast<float>(gb->left) * toLocal, pg.pen.y + static_cast<float>(gb->top - gb->height) * toLocal,
                   static_cast<float>(gb->width) * toLocal, static_cast<float>(gb->height) * toLocal};
            // A glyph with its own colour keeps its red, green and blue but still fades with the
            // text: alpha 0.8 under 0.5 gives 0.4.
            Color c = pg.hasColor ? Color{pg.color.r, pg.color.g, pg.color.b, pg.color.a * col.a} : col;
            made->glyphs.push_back({r, c, gb});
        }
        run = std::move(made);
        // An empty run is kept as well, so text with nothing to paint isn't built again next
        // frame.
        runs_.emplace(key, run);
    }
    if (run->glyphs.empty()) return;
    Op op;
    op.kind = Op::Kind::Glyphs;
    op.m = m;
    op.run = std::move(run);
    l.draw(std::move(op));
}

// Lists the object's own graphics, then its children, so children cover their parent. A destroyed
// or inactive object hides its whole subtree. alpha is the product of the groups above.
void Renderer::listTree(Lister& l, SceneObject& o, const Affine& parent, float alpha, bool worldCanvas) {
    if (o.destroyed() || !o.activeSelf()) return;
    o.forEach<CanvasGroup>([&](const CanvasGroup& g) {
        // Groups of 0.5 inside 0.5 give 0.25; one that ignores its parents starts again from its
        // own value.
        if (g.enabled()) alpha = g.ignoreParentGroups() ? g.alpha() : alpha * g.alpha();
    });
    Affine m = parent * localAffine(o);
    PixelRect savedClip = l.clip;
    Mask* mask = nullptr;
    o.forEach<Mask>([&](Mask& mk) {
        if (mk.enabled()) mask = &mk;
    });

    // Zero alpha skips this object's graphics but not its children, as a group further down may
    // ignore its parents and be visible.
    if (alpha > 0) {
        auto* rt = o.get<RectTransform>();
        o.forEach<Graphic>([&](Graphic& graphic) {
            Graphic* g = &graphic;
            if (!g->enabled() || !rt) return;
            // A hidden mask graphic isn't painted, but the mask still clips the children below.
            if (mask && !mask->showMaskGraphic()) return;
            Color col = withAlpha(g->drawColor(), alpha);
            if (auto* img = dynamic_cast<Image*>(g)) {
                Op op;
                op.m = m;
                op.r = img->drawRect();
                op.color = col;
                const SpritePtr& sp = img->overrideSprite();
                if (img->type() == ImageType::Filled) {
                    op.hasFill = true;
                    op.fill = FillMask{img->fillMethod(), img->fillOrigin(), img->fillAmount(), img->fillClockwise()};
                }
                if (!sp || !sp->texture() || sp->texture()->empty()) {
                    op.kind = Op::Kind::Fill;
                    op.radius = img->cornerRadius();
                } else {
                    // A sliced image whose sprite has no border is drawn as a plain stretched
                    // texture.
                    op.kind = img->type() == ImageType::Sliced && sp->border().any() ? Op::Kind::Sliced : Op::Kind::Texture;
                    op.texture = sp->texture();
                    op.textureVersion = sp->texture()->version();
                    op.src = sp->rect();
                    if (op.kind == Op::Kind::Sliced) {
                        op.border = sp->border();
                        // At 200 pixels per unit a texel is 0.5 local units, so a border of 20
                        // texels is 10 units wide.
                        op.unitsPerTexel = sp->pixelsPerUnit() > 0 ? 100.0f / sp->pixelsPerUnit() : 1;
                    }
                }
                l.draw(std::move(op));
                ++drawn_;
            } else if (auto* tg = dynamic_cast<TextGraphic*>(g)) {
                const TextGenerator& gen = tg->generator();
                if (!gen.settings().font) return;
                listGlyphs(l, m, gen, col, true);
                ++drawn_;
                // Listed after the text so that the caret lies over it.
                listCaret(l, m, *tg, gen, alpha);
            }
        });
    }
    if (mask) {
        // The mask's area in pixels: the bounding box of its mapped rectangle.
        if (auto* rt = o.get<RectTransform>()) {
            Rect lr = rt->rect();
            Vec2 c[4] = {m.apply({lr.xMin(), lr.yMin()}), m.apply({lr.xMax(), lr.yMin()}), m.apply({lr.xMax(), lr.yMax()}),
                         m.apply({lr.xMin(), lr.yMax()})};
            float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
            float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
            // Edges round to the nearest whole pixel, 10.4 to 99.6 giving 10 to 100, so two masks
            // that share an edge meet without a gap or an overlap.
            PixelRect pr{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), static_cast<int>(std::lround(x1)),
                         static_cast<int>(std::lround(y1))};
            // Set after the object's own graphics were listed, so the mask cuts its children but
            // not itself; intersecting with the old clip nests it in the masks above.
            l.setClip(savedClip.intersect(pr));
        }
    }
    // With nothing left to see, the subtree isn't walked at all.
    if (!l.clip.empty())
        for (auto* ch : o.children()) listTree(l, *ch, m, alpha, worldCanvas);
    // Without this, siblings listed later would be cut by this object's mask.
    l.setClip(savedClip);
}

// Adds a caret if this label is the text of the focused, selected input field. The caller has
// already checked that gen has a font.
void Renderer::listCaret(Lister& l, const Affine& m, const TextGraphic& label, const TextGenerator& gen, float alpha) {
    SceneObject* sel = app_.service<EventSystem>().selected();
    auto* field = sel ? sel->get<InputField>() : nullptr;
    if (!field || !field->isFocused() || field->textComponent() != &label) return;
    // Shown in the first half of each second: at 3.2 yes, at 3.7 no. The list changes with each
    // switch, which is what makes the frame repaint.
    if (std::fmod(app_.time(), 1.0) >= 0.5) return;  // blinking, from the game clock
    // Hidden content shows one star per character, so the caret index is the star count.
    bool hidden = field->contentType() == ContentType::Password || field->contentType() == ContentType::Pin;
    int index = hidden ? static_cast<int>(field->displayText().size()) : field->caretPosition();
    const TextSettings& s = gen.settings();
    // Font metrics are asked for in pixels and scaled back: size 14 at a factor of 1.5 asks for 21
    // pixels, and a line height of 24 pixels is then 16 local units.
    int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(gen.fontSizeUsed()) * s.scaleFactor)));
    float toLocal = 1 / s.scaleFactor;
    Vec2 at = gen.caretPosition(index);
    float lh = s.font->lineHeight(px) * toLocal, asc = s.font->ascent(px) * toLocal;
    Color c = label.color();
    c.a *= alpha;
    Op op;
    op.kind = Op::Kind::Fill;
    op.m = m;
    // The top is the ascent above at.y, and the rectangle reaches down one line height. It is two
    // pixels wide but at least one local unit, so at a factor of 4 it is 4 pixels wide.
    op.r = {at.x, at.y + asc - lh, std::max(1.0f, 2 * toLocal), lh};
    op.color = c;
    l.draw(std::move(op));
}

void Renderer::listWorldLabels(Lister& l) {
    Camera* cam = Camera::main(app_);
    if (!cam) return;
    int h = frame_.height();
    for (auto* wl : app_.findComponents<WorldLabel>()) {
        if (!wl->enabled()) continue;
        // Local layout units are hundredths of a world unit.
        Vec3 ls = wl->object().lossyScale();
        // The larger scale sets the glyph resolution, so the more stretched direction stays sharp:
        // 100 pixels per unit with scale (2, 0.5) gives 200. A mirrored label counts by size
        // alone.
        float ppu = cam->pixelsPerUnit() * std::max(std::abs(ls.x), std::abs(ls.y));
        const TextGenerator& gen = wl->generator(ppu);
        if (!gen.settings().font) continue;
        Affine toWorld = worldAffine(wl->object()) * Affine::scale(0.01f, 0.01f);
        Vec3 cp = cam->object().position();
        float k = cam->pixelsPerUnit();
        // The same map as drawFrame's flip * view; if one changes without the other, labels drift
        // away from world canvases.
        Affine view = Affine{1, 0, 0, -1, 0, static_cast<float>(h)} *
                      Affine::translate(static_cast<float>(frame_.width()) * 0.5f, static_cast<float>(h) * 0.5f) *
                      Affine::scale(k, k) * Affine::translate(-cp.x, -cp.y);
        // Passing false lists glyphs that the layout marks as not visible too, unlike text on a
        // canvas. The clip is the whole frame here, because listTree restored it.
        listGlyphs(l, view * toWorld, gen, wl->color(), false);
        ++drawn_;
    }
}

}  // namespace qb
