#pragma once
// An orthographic camera: it looks down -z at its position and shows orthographicSize world
// units above and below its centre (the height of the view is twice that); the width follows
// the screen's aspect. World canvases and world-placed labels are drawn through the main camera
// (the first enabled camera of the App).
#include "platform/runtime/App.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

namespace qb {

class Camera : public Component {
public:
    Camera() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<Camera>(*this); }

    float orthographicSize() const { return orthographicSize_; }
    void setOrthographicSize(float s) { orthographicSize_ = s; }
    Color backgroundColor() const { return background_; }
    void setBackgroundColor(Color c) { background_ = c; }
    // Width over height of the screen.
    float aspect() const;

    // Screen pixels (y up, origin bottom-left) <-> world, on the plane z = 0.
    Vec2 worldToScreen(Vec3 world) const;
    Vec3 screenToWorld(Vec2 screen) const;
    // Screen pixels per world unit.
    float pixelsPerUnit() const;

    static Camera* main(App& app);

private:
    float orthographicSize_ = 5;
    Color background_ = Color::black();
};

}  // namespace qb
