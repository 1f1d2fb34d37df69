/*
 * Scrolls a content rectangle inside a viewport. Drags, wheel steps and the normalised setters all
 * become a movement in the viewport's local units and end in moveContent, which limits it, applies
 * it through world space and raises onValueChanged. Both the limits and the normalised position
 * come from bounds, measured afresh on each call, so no scroll offset is stored.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <limits>

#include "platform/ui/Canvas.h"

namespace qb {

RectTransform* ScrollView::viewport() const { return viewport_ ? viewport_ : get<RectTransform>(); }

// A copied view still holds the source's pointers until they are mapped here.
void ScrollView::remapReferences(const CloneMap& m) {
    content_ = m.map(content_);
    viewport_ = m.map(viewport_);
}

float ScrollView::canvasScale() const {
    for (const SceneObject* p = &object(); p; p = p->parent())
        if (auto* c = p->get<Canvas>(); c && c->enabled() && c->isRoot()) return c->scaleFactor();
    return 1;
}

// Takes the smallest upright box around the content's four corners in viewport space, so scaled or
// rotated content is measured too. Without content or viewport, contentRect is empty.
void ScrollView::bounds(Rect& contentRect, Rect& viewRect) const {
    RectTransform* vp = viewport();
    viewRect = vp ? vp->rect() : Rect{};
    contentRect = {};
    if (!content_ || !vp) return;
    auto corners = content_->worldCorners();
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (auto& w : corners) {
        Vec3 l = vp->worldToLocal(w);
        x0 = std::min(x0, l.x);
        y0 = std::min(y0, l.y);
        x1 = std::max(x1, l.x);
        y1 = std::max(y1, l.y);
    }
    contentRect = {x0, y0, x1 - x0, y1 - y0};
}

void ScrollView::moveContent(Vec2 d) {
    if (!content_) return;
    if (!horizontal_) d.x = 0;
    if (!vertical_) d.y = 0;
    Rect c, v;
    bounds(c, v);
    // Keep the content over the viewport: a content smaller than the view stays where it is
    // along that axis.
    auto clampAxis = [](float delta, float cMin, float cMax, float vMin, float vMax) {
        if (cMax - cMin <= vMax - vMin) return 0.0f;
        // For content -50..150 in a view 0..100 the range is -50..50. The size check above
        // guarantees lo <= hi, which std::clamp requires.
        float lo = vMax - cMax, hi = vMin - cMin;  // allowed movement range
        return std::clamp(delta, lo, hi);
    };
    d.x = clampAxis(d.x, c.xMin(), c.xMax(), v.xMin(), v.xMax());
    d.y = clampAxis(d.y, c.yMin(), c.yMax(), v.yMin(), v.yMax());
    // Also covers a missing viewport: both rectangles are then empty, the movement is 0, and vp is
    // not dereferenced below.
    if (d.x == 0 && d.y == 0) return;
    // The viewport's local units are the content parent's when the content sits directly in the
    // viewport, the common case; otherwise go through world space.
    RectTransform* vp = viewport();
    // Subtracting two converted points cancels the viewport's position and keeps its scale and
    // rotation.
    Vec3 worldA = vp->localToWorld({0, 0, 0});
    Vec3 worldB = vp->localToWorld({d.x, d.y, 0});
    Vec3 w = content_->position() + (worldB - worldA);
    content_->setPosition(w);
    onValueChanged.raise(normalizedPosition());
}

Vec2 ScrollView::normalizedPosition() const {
    Rect c, v;
    bounds(c, v);
    auto axis = [](float cMin, float cMax, float vMin, float vMax) {
        // The range is how far the content exceeds the view: content -50..150 in a view 0..100
        // gives (0 + 50) / 100 = 0.5.
        float range = (cMax - cMin) - (vMax - vMin);
        if (range <= 0) return vMin > cMin ? 1.0f : 0.0f;
        return (vMin - cMin) / range;
    };
    return {axis(c.xMin(), c.xMax(), v.xMin(), v.xMax()), axis(c.yMin(), c.yMax(), v.yMin(), v.yMax())};
}

void ScrollView::setNormalizedPosition(Vec2 p) {
    Rect c, v;
    bounds(c, v);
    Vec2 now = normalizedPosition();
    float rx = (c.width - v.width), ry = (c.height - v.height);
    // The content moves against the position: going from 0.5 to 0.75 over a range of 100 shifts it
    // by -25. Values outside 0..1 are held by moveContent's limits.
    Vec2 d{rx > 0 ? -(p.x - now.x) * rx : 0, ry > 0 ? -(p.y - now.y) * ry : 0};
    moveContent(d);
}

void ScrollView::setVerticalNormalizedPosition(float y) { setNormalizedPosition({normalizedPosition().x, y}); }
void ScrollView::setHorizontalNormalizedPosition(float x) { setNormalizedPosition({x, normalizedPosition().y}); }

void ScrollView::onBeginDrag(PointerEvent&) {}

void ScrollView::onDrag(PointerEvent& e) {
    if (e.button != 0) return;
    float k = canvasScale();
    // Divides by the canvas scale to get UI units: a delta of 30 at scale 2 moves 15.
    moveContent(e.delta / (k > 0 ? k : 1));
}

void ScrollView::onScroll(PointerEvent& e) {
    // A wheel step up shows what is above: the content moves down.
    moveContent(Vec2{-e.scroll.x, -e.scroll.y} * sensitivity_);
}

}  // namespace qb
