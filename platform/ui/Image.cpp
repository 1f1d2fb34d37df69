/*
 * Sets a rectangle's size from its sprite, or works out the area the sprite covers inside the
 * rectangle without changing it.
 */
#include "platform/ui/Image.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

namespace qb {

void Image::setFillAmount(float v) { fillAmount_ = std::clamp(v, 0.0f, 1.0f); }

void Image::setNativeSize() {
    RectTransform* rt = rectTransform();
    if (!sprite_ || !rt) return;
    // Sprites made at 100 pixels per unit map one texture pixel to one UI unit.
    float k = sprite_->pixelsPerUnit() > 0 ? 100.0f / sprite_->pixelsPerUnit() : 1.0f;
    rt->setSizeWithCurrentAnchors(Axis::Horizontal, sprite_->rect().width * k);
    rt->setSizeWithCurrentAnchors(Axis::Vertical, sprite_->rect().height * k);
}

Rect Image::drawRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    if (!preserveAspect_ || !sprite_ || sprite_->rect().width <= 0 || sprite_->rect().height <= 0 || r.width <= 0 ||
        r.height <= 0)
        return r;
    float spriteAspect = sprite_->rect().width / sprite_->rect().height;
    float rectAspect = r.width / r.height;
    Vec2 pivot = rt->pivot();
    // A sprite wider in shape than the rectangle keeps the full width and loses height: 200x100 in
    // a 100x100 rectangle gives h = 50. The pivot shares out the spare 50, so pivot.y 0.5 raises y
    // by 25 and pivot.y 0 leaves it at the bottom edge.
    if (spriteAspect > rectAspect) {
        float h = r.width / spriteAspect;
        r.y += (r.height - h) * pivot.y;
        r.height = h;
    } else {
        float w = r.height * spriteAspect;
        r.x += (r.width - w) * pivot.x;
        r.width = w;
    }
    return r;
}

}  // namespace qb
