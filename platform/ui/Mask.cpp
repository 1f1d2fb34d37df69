/*
 * Projects the mask's four corners to the screen and takes the box around them for clipping and
 * hit tests. Under a world-mode root canvas the main camera does the projection; otherwise world x
 * and y serve directly as pixels.
 */
#include "platform/ui/Mask.h"

#include <algorithm>
#include <limits>

#include "platform/runtime/App.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"

namespace qb {

namespace {
// Screen position of a world point of an element under a canvas.
Vec2 toScreen(const SceneObject& o, Vec3 world) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (auto* c = p->get<Canvas>(); c && c->enabled() && c->isRoot()) {
            if (c->mode() == CanvasMode::World)
                if (Camera* cam = Camera::main(o.app())) return cam->worldToScreen(world);
            break;
        }
    return world.xy();
}
}  // namespace

void Mask::onWake() {
    if (!get<RectTransform>()) object().add<RectTransform>();
}

Rect Mask::screenRect() const {
    auto* rt = get<RectTransform>();
    if (!rt) return {};
    auto c = rt->worldCorners();
    // The limits start inverted, so the first corner replaces all four.
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (auto& w : c) {
        Vec2 s = toScreen(object(), w);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Mask::containsScreen(Vec2 p) const {
    Rect r = screenRect();
    // A rectangle with no width or height contains no point, not even one on its edge.
    return r.width > 0 && r.height > 0 && r.contains(p);
}

}  // namespace qb
