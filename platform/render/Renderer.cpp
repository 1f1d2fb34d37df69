#include "platform/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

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
    Vec3 ex = t.localRotation.rotate({t.localScale.x, 0, 0});
    Vec3 ey = t.localRotation.rotate({0, t.localScale.y, 0});
    return {ex.x, ex.y, ey.x, ey.y, t.localPosition.x, t.localPosition.y};
}

Affine worldAffine(const SceneObject& o) {
    Affine m = localAffine(o);
    for (const SceneObject* p = o.parent(); p; p = p->parent()) m = localAffine(*p) * m;
    return m;
}

Color withAlpha(Color c, float k) { return {c.r, c.g, c.b, c.a * k}; }

}  // namespace

Renderer::Renderer(App& app) : app_(app) {}

void Renderer::ensureHook() {
    if (hook_) return;
    hook_ = app_.addHook(Phase::Draw, [this] { drawPhase(); });
}

void Renderer::attachWindow(Window* w) {
    window_ = w;
    if (w) ensureHook();
}

void Renderer::requestScreenshot(std::string path, std::function<void(bool)> done) {
    pending_.push_back({std::move(path), std::move(done)});
    ensureHook();
}

void Renderer::drawPhase() {
    if (!window_ && pending_.empty()) return;
    const Texture& f = drawFrame();
    if (window_) window_->present(f);
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& p : pending) {
        std::string error;
        bool ok = PictureCodec::savePng(f, p.path, &error);
        if (!ok) app_.log().error("screenshot {}: {}", p.path, error);
        if (p.done) p.done(ok);
    }
}

bool Renderer::saveScreenshot(const std::string& path) {
    const Texture& f = drawFrame();
    std::string error;
    if (!PictureCodec::savePng(f, path, &error)) {
        app_.log().error("screenshot {}: {}", path, error);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> Renderer::screenshotPng() {
    std::string error;
    auto bytes = PictureCodec::encodePng(drawFrame(), &error);
    if (bytes.empty()) app_.log().error("screenshot: {}", error);
    return bytes;
}

const Texture& Renderer::drawFrame() {
    Screen& s = app_.screen();
    int w = std::clamp(s.width, 1, 16384), h = std::clamp(s.height, 1, 16384);
    if (frame_.width() != w || frame_.height() != h) frame_.resize(w, h);
    Canvas::forceUpdateCanvases(app_);
    drawn_ = 0;
    Rasterizer r(frame_);
    Camera* cam = Camera::main(app_);
    Color bg = cam ? cam->backgroundColor() : clear_;
    bg.a = 1;  // the screen is opaque
    r.clear(bg);

    // Pixels have y down; UI space has y up.
    Affine flip{1, 0, 0, -1, 0, static_cast<float>(h)};
    auto roots = app_.service<UiRegistry>().rootsInDrawOrder();
    if (cam) {
        Vec3 cp = cam->object().position();
        float k = cam->pixelsPerUnit();
        Affine view = Affine::translate(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f) * Affine::scale(k, k) *
                      Affine::translate(-cp.x, -cp.y);
        for (auto* c : roots)
            if (c->mode() == CanvasMode::World) {
                Affine parent = c->object().parent() ? worldAffine(*c->object().parent()) : Affine{};
                drawTree(r, c->object(), flip * view * parent, 1, true);
            }
        drawWorldLabels(r);
    }
    for (auto* c : roots)
        if (c->mode() == CanvasMode::ScreenSpace) drawTree(r, c->object(), flip, 1, false);
    return frame_;
}

void Renderer::drawTree(Rasterizer& r, SceneObject& o, const Affine& parent, float alpha, bool worldCanvas) {
    if (o.destroyed() || !o.activeSelf()) return;
    for (auto* g : o.getAll<CanvasGroup>()) {
        if (!g->enabled()) continue;
        alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();
    }
    Affine m = parent * localAffine(o);
    PixelRect savedClip = r.clip();
    Mask* mask = nullptr;
    for (auto* mk : o.getAll<Mask>())
        if (mk->enabled()) mask = mk;

    if (alpha > 0) {
        auto* rt = o.get<RectTransform>();
        for (auto* g : o.getAll<Graphic>()) {
            if (!g->enabled() || !rt) continue;
            if (mask && !mask->showMaskGraphic()) continue;
            Color col = withAlpha(g->drawColor(), alpha);
            if (auto* img = dynamic_cast<Image*>(g)) {
                Rect dr = img->drawRect();
                const SpritePtr& sp = img->overrideSprite();
                std::optional<FillMask> fill;
                if (img->type() == ImageType::Filled)
                    fill = FillMask{img->fillMethod(), img->fillOrigin(), img->fillAmount(), img->fillClockwise()};
                const FillMask* fm = fill ? &*fill : nullptr;
                if (!sp || !sp->texture() || sp->texture()->empty()) {
                    r.fillRect(m, dr, col, img->cornerRadius(), fm);
                } else if (img->type() == ImageType::Sliced && sp->border().any()) {
                    float unitsPerTexel = sp->pixelsPerUnit() > 0 ? 100.0f / sp->pixelsPerUnit() : 1;
                    r.drawSliced(m, dr, *sp->texture(), sp->rect(), sp->border(), unitsPerTexel, col, fm);
                } else {
                    r.drawTexture(m, dr, *sp->texture(), sp->rect(), col, fm);
                }
                ++drawn_;
            } else if (auto* tg = dynamic_cast<TextGraphic*>(g)) {
                const TextGenerator& gen = tg->generator();
                FontPtr font = gen.settings().font;
                if (!font) continue;
                float toLocal = 1 / gen.settings().scaleFactor;
                for (const PlacedGlyph& pg : gen.glyphs()) {
                    if (!pg.visible) continue;
                    const GlyphBitmap* gb = font->glyph(pg.codepoint, pg.size, pg.style);
                    if (!gb || gb->coverage.empty()) continue;
                    Rect gr{pg.pen.x + static_cast<float>(gb->left) * toLocal, pg.pen.y + static_cast<float>(gb->top - gb->height) * toLocal,
                            static_cast<float>(gb->width) * toLocal, static_cast<float>(gb->height) * toLocal};
                    Color gc = pg.hasColor ? Color{pg.color.r, pg.color.g, pg.color.b, pg.color.a * col.a} : col;
                    r.drawCoverage(m, gr, gb->coverage.data(), gb->width, gb->height, gc);
                }
                ++drawn_;
                drawCaret(r, m, *tg, gen, alpha);
            }
        }
    }
    if (mask) {
        // The mask's area in pixels: the bounding box of its mapped rectangle.
        if (auto* rt = o.get<RectTransform>()) {
            Rect lr = rt->rect();
            Vec2 c[4] = {m.apply({lr.xMin(), lr.yMin()}), m.apply({lr.xMax(), lr.yMin()}), m.apply({lr.xMax(), lr.yMax()}),
                         m.apply({lr.xMin(), lr.yMax()})};
            float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
            float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
            PixelRect pr{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), static_cast<int>(std::lround(x1)),
                         static_cast<int>(std::lround(y1))};
            r.setClip(savedClip.intersect(pr));
        }
    }
    if (!r.clip().empty())
        for (auto* ch : o.children()) drawTree(r, *ch, m, alpha, worldCanvas);
    r.setClip(savedClip);
}

void Renderer::drawCaret(Rasterizer& r, const Affine& m, const TextGraphic& label, const TextGenerator& gen, float alpha) {
    SceneObject* sel = app_.service<EventSystem>().selected();
    auto* field = sel ? sel->get<InputField>() : nullptr;
    if (!field || !field->isFocused() || field->textComponent() != &label) return;
    if (std::fmod(app_.time(), 1.0) >= 0.5) return;  // blinking, from the game clock
    // Hidden content shows one star per character, so the caret index is the star count.
    bool hidden = field->contentType() == ContentType::Password || field->contentType() == ContentType::Pin;
    int index = hidden ? static_cast<int>(field->displayText().size()) : field->caretPosition();
    const TextSettings& s = gen.settings();
    int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(gen.fontSizeUsed()) * s.scaleFactor)));
    float toLocal = 1 / s.scaleFactor;
    Vec2 at = gen.caretPosition(index);
    float lh = s.font->lineHeight(px) * toLocal, asc = s.font->ascent(px) * toLocal;
    Color c = label.color();
    c.a *= alpha;
    r.fillRect(m, {at.x, at.y + asc - lh, std::max(1.0f, 2 * toLocal), lh}, c);
}

void Renderer::drawWorldLabels(Rasterizer& r) {
    Camera* cam = Camera::main(app_);
    if (!cam) return;
    int h = frame_.height();
    for (auto* l : app_.findComponents<WorldLabel>()) {
        if (!l->enabled()) continue;
        // Local layout units are hundredths of a world unit.
        Vec3 ls = l->object().lossyScale();
        float ppu = cam->pixelsPerUnit() * std::max(std::abs(ls.x), std::abs(ls.y));
        const TextGenerator& gen = l->generator(ppu);
        FontPtr font = gen.settings().font;
        if (!font) continue;
        Affine toWorld = worldAffine(l->object()) * Affine::scale(0.01f, 0.01f);
        Vec3 cp = cam->object().position();
        float k = cam->pixelsPerUnit();
        Affine view = Affine{1, 0, 0, -1, 0, static_cast<float>(h)} *
                      Affine::translate(static_cast<float>(frame_.width()) * 0.5f, static_cast<float>(h) * 0.5f) *
                      Affine::scale(k, k) * Affine::translate(-cp.x, -cp.y);
        Affine m = view * toWorld;
        float toLocal = 1 / gen.settings().scaleFactor;
        Color col = l->color();
        for (const PlacedGlyph& pg : gen.glyphs()) {
            const GlyphBitmap* gb = font->glyph(pg.codepoint, pg.size, pg.style);
            if (!gb || gb->coverage.empty()) continue;
            Rect gr{pg.pen.x + static_cast<float>(gb->left) * toLocal, pg.pen.y + static_cast<float>(gb->top - gb->height) * toLocal,
                    static_cast<float>(gb->width) * toLocal, static_cast<float>(gb->height) * toLocal};
            Color gc = pg.hasColor ? Color{pg.color.r, pg.color.g, pg.color.b, pg.color.a * col.a} : col;
            r.drawCoverage(m, gr, gb->coverage.data(), gb->width, gb->height, gc);
        }
        ++drawn_;
    }
}

}  // namespace qb
