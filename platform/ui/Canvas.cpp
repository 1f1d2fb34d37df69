/*
 * Works out the scale and size of UI canvases, runs their layout pass and lists the root canvases
 * in drawing order. An enabled canvas is entered in the UiRegistry, and rootsInDrawOrder filters
 * and sorts those entries for forceUpdateCanvases. Setters that affect rectangles call touchScene,
 * so a new setter of that kind has to do the same.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiRegistry.h"

namespace qb {

void Canvas::onWake() {
    if (!get<RectTransform>()) object().add<RectTransform>();
    app().service<EventSystem>();  // a UI takes input from its first frame on
}

void Canvas::onEnable() { app().service<UiRegistry>().add(this); }
void Canvas::onDisable() { app().service<UiRegistry>().remove(this); }
void Canvas::onDestroy() { app().service<UiRegistry>().remove(this); }

// Each of these changes the rectangles the canvas drives.
void Canvas::setMode(CanvasMode m) {
    mode_ = m;
    app().touchScene();
}

void Canvas::setReferenceResolution(Vec2 r) {
    referenceResolution_ = r;
    app().touchScene();
}

void Canvas::setMatchWidthOrHeight(float m) {
    match_ = std::clamp(m, 0.0f, 1.0f);
    app().touchScene();
}

void Canvas::setScaleFactor(float s) {
    // canvasSize divides by the scale, so zero and negative values fall back to 1.
    scale_ = s > 0 ? s : 1;
    app().touchScene();
}

float Canvas::scaleFactor() const {
    // A nested canvas takes the scale of the root above it, so its own mode, reference resolution
    // and fixed scale have no effect while that root is found.
    if (!isRoot()) {
        const SceneObject* o = object().parent();
        for (; o; o = o->parent())
            if (auto* c = o->get<Canvas>(); c && c->isRoot()) return c->scaleFactor();
        return scale_;
    }
    if (mode_ != CanvasMode::ScreenSpace || referenceResolution_.x <= 0 || referenceResolution_.y <= 0) return scale_;
    Screen& s = object().app().screen();
    if (s.width <= 0 || s.height <= 0) return scale_;
    // Mixing logarithms makes doubling and halving cancel out. For a 1000 x 500 reference on a
    // 2000 x 500 screen, lw is 1 and lh is 0: match 0 gives 2, match 1 gives 1, and 0.5 gives
    // about 1.41.
    float lw = std::log2(static_cast<float>(s.width) / referenceResolution_.x);
    float lh = std::log2(static_cast<float>(s.height) / referenceResolution_.y);
    return std::pow(2.0f, lerp(lw, lh, match_));
}

bool Canvas::isRoot() const {
    for (const SceneObject* o = object().parent(); o; o = o->parent())
        if (auto* c = o->get<Canvas>(); c && c->enabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // The walk goes on after a hit, so the topmost enabled canvas wins, not the nearest.
    for (SceneObject* o = object().parent(); o; o = o->parent())
        if (auto* c = o->get<Canvas>(); c && c->enabled()) root = c;
    return root;
}

Vec2 Canvas::canvasSize() const {
    Screen& s = object().app().screen();
    float k = scaleFactor();
    return {static_cast<float>(s.width) / k, static_cast<float>(s.height) / k};
}

void Canvas::updateLayout() {
    // Rectangles are synced before the groups run, since the groups place children from them.
    RectTransform::syncTree(object());
    // Layout groups place their children; a group inside another group's child is placed
    // after its parent group, so outer sizes are known first.
    for (auto* g : object().getAllInChildren<LayoutGroup>(false))
        if (g->enabled()) g->apply();
}

void Canvas::forceUpdateCanvases(App& app) {
    auto roots = app.service<UiRegistry>().rootsInDrawOrder();
    for (auto* c : roots) c->updateLayout();
}

std::vector<Canvas*> UiRegistry::rootsInDrawOrder() const {
    std::vector<Canvas*> out;
    for (auto* c : canvases)
        if (!c->destroyed() && c->isActiveAndEnabled() && c->isRoot()) out.push_back(c);
    // The stable sort keeps canvases of equal sortingOrder in their registry order.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    return out;
}

}  // namespace qb
