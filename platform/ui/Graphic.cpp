/*
 * Ties a graphic to its rectangle and canvas, and tests screen points against that rectangle.
 */
#include "platform/ui/Graphic.h"

#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace qb {

void Graphic::onWake() {
    if (!get<RectTransform>()) object().add<RectTransform>();
}

RectTransform* Graphic::rectTransform() const { return get<RectTransform>(); }

Canvas* Graphic::canvas() const {
    // The search starts at the graphic's own object and passes over disabled canvases.
    for (SceneObject* o = &object(); o; o = o->parent())
        if (auto* c = o->get<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

bool Graphic::hitTest(Vec2 screenPoint) const {
    RectTransform* rt = rectTransform();
    if (!rt) return false;
    Vec2 p = screenPoint;
    // The root canvas decides the mode, so nested canvases follow it; in world mode without a main
    // camera nothing is hit.
    if (Canvas* c = canvas(); c && c->rootCanvas()->mode() == CanvasMode::World) {
        Camera* cam = Camera::main(app());
        if (!cam) return false;
        p = cam->screenToWorld(screenPoint).xy();
    }
    return rt->containsWorld(p);
}

}  // namespace qb
