/*
 * Converts between screen pixels and world positions by moving through the camera's local space,
 * with pixelsPerUnit as the shared scale, and finds the App's first enabled camera.
 */
#include "platform/ui/Camera.h"

namespace qb {

float Camera::aspect() const {
    Screen& s = app().screen();
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

float Camera::pixelsPerUnit() const {
    // A size of zero or less becomes a tiny positive one, keeping the divisor above zero. Size 5
    // on a screen 1000 pixels high gives 1000 / 10 = 100 pixels per unit.
    float size = orthographicSize_ > 0 ? orthographicSize_ : 1e-6f;
    return static_cast<float>(app().screen().height) / (2 * size);
}

Vec2 Camera::worldToScreen(Vec3 world) const {
    Vec3 local = object().rotation().inverse().rotate(world - object().position());
    Screen& s = app().screen();
    float k = pixelsPerUnit();
    return {static_cast<float>(s.width) * 0.5f + local.x * k, static_cast<float>(s.height) * 0.5f + local.y * k};
}

Vec3 Camera::screenToWorld(Vec2 screen) const {
    Screen& s = app().screen();
    float k = pixelsPerUnit();
    Vec3 local{(screen.x - static_cast<float>(s.width) * 0.5f) / k, (screen.y - static_cast<float>(s.height) * 0.5f) / k, 0};
    Vec3 w = object().rotation().rotate(local) + object().position();
    return {w.x, w.y, 0};
}

Camera* Camera::main(App& app) {
    for (auto* c : app.findComponents<Camera>())
        if (c->enabled()) return c;
    return nullptr;
}

}  // namespace qb
