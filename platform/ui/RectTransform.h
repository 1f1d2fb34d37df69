#pragma once
// The placement of a UI element inside its parent's rectangle.
//
// How it relates to the object's Transform: scale and rotation are not duplicated, they ARE the
// object's Transform (localScale, localRotation), so tweens and the runtime see one value. The
// Transform's localPosition is derived: it is the pivot's place in the parent's local space
// (origin at the parent's pivot), computed from the anchors, the pivot, the anchored position,
// the size delta and the parent's rectangle. Every read through this class syncs the chain of
// ancestors first. A direct write to Transform::localPosition (the runtime's setPosition, or
// re-parenting that keeps the world placement) is noticed at the next sync and adopted into the
// anchored position, so both ways of moving an element agree.
//
// Units are the canvas's UI units with y up: anchor (0, 0) is the parent's bottom-left corner.
// A parent without a RectTransform counts as a rectangle of size 0 at its origin.
#include <array>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/SceneObject.h"

namespace qb {

class Canvas;

// A rectangle in some local space: x, y is the bottom-left corner.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 min() const { return {x, y}; }
    constexpr Vec2 max() const { return {x + width, y + height}; }
    constexpr Vec2 size() const { return {width, height}; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

enum class Axis { Horizontal, Vertical };

class RectTransform : public Component {
public:
    RectTransform() = default;
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<RectTransform>(*this); }

    // The own rectangle of an object (null when it has none).
    static RectTransform* of(const SceneObject& o) { return o.get<RectTransform>(); }

    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const;
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setAnchorMin(Vec2 v);
    void setAnchorMax(Vec2 v);
    void setAnchors(Vec2 min, Vec2 max);
    // Moves the pivot and keeps the anchored position (the rectangle moves around the pivot).
    void setPivot(Vec2 v);
    void setAnchoredPosition(Vec2 v);
    void setSizeDelta(Vec2 v);

    // Offsets of the lower-left and upper-right corners from their anchors; setting one moves
    // both the anchored position and the size delta so that the other corner stays.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void setOffsetMin(Vec2 v);
    void setOffsetMax(Vec2 v);

    // Scale and rotation: the object's Transform. A scale of exactly 0 is legal (hides the
    // element from drawing and hit-testing; no division by it anywhere).
    Vec3 localScale() const;
    void setLocalScale(Vec3 s);
    Quat localRotation() const;
    void setLocalRotation(Quat q);
    Vec3 localEulerAngles() const;  // degrees
    void setLocalEulerAngles(Vec3 degrees);

    // The rectangle in own local space (origin at the pivot).
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    // Sets the size along one axis, keeping the current anchors (size delta changes).
    void setSizeWithCurrentAnchors(Axis axis, float size);
    // The parent's rectangle in the parent's local space (size 0 when the parent has none).
    Rect parentRect() const;

    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> worldCorners() const;
    Vec3 position() const;  // the pivot in world space
    void setPosition(Vec3 world);
    Vec3 localPosition() const;
    void setLocalPosition(Vec3 local);  // adopted into the anchored position
    // World <-> own local space (origin at the pivot).
    Vec3 localToWorld(Vec3 local) const;
    Vec3 worldToLocal(Vec3 world) const;
    // Whether a world point on the element's plane lies inside its rectangle.
    bool containsWorld(Vec2 world) const;

protected:
    void onWake() override;

public:
    // Re-parenting with or without keeping the world placement; the rectangle is synced first
    // so the kept placement is the one on screen now.
    void setParent(SceneObject* parent, bool keepWorldPlacement = true);

    // Writes the derived Transform::localPosition of every ancestor and this element.
    void sync() const;
    // The same for a whole subtree (the layout pass before drawing and hit-testing).
    static void syncTree(SceneObject& root);

private:
    // What the rectangle's size follows (the driving canvas or the parent's rectangle), kept
    // with the App's scene version and the screen size it was worked out for: a frame in which
    // no shape changed reads every rectangle from here.
    struct Shape {
        std::uint64_t version = 0;
        int screenWidth = 0, screenHeight = 0;
        const Canvas* driving = nullptr;
        float scale = 1;
        Rect rect;
    };
    const Shape& shape() const;
    // Moves the scene version when a value the rectangles depend on changes.
    template <class V> void change(V& field, const V& value) {
        if (field == value) return;
        field = value;
        shapeChanged();
    }
    void shapeChanged();

    Vec2 anchorReference(const Rect& parent) const;  // pivot's place when anchoredPosition is 0
    void syncSelf() const;
    void write() const;  // localPosition from the anchored position
    void reshaped();

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    mutable Vec2 anchoredPosition_{};
    Vec2 sizeDelta_{100, 100};
    mutable Vec3 written_{};       // the localPosition this class wrote last
    mutable bool hasWritten_ = false;
    mutable Shape shape_;
};

}  // namespace qb
