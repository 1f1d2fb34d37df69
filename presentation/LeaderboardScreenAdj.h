#pragma once
// Fits an orthographic camera to a fixed number of world units: UnitsSize high (Portrait) or wide
// (Landscape), with the view's size and nine view points worked out at wake.
//
// Errors: none; without a camera on the object nothing is computed.
#include "platform/runtime/Ref.h"
#include "platform/ui/Camera.h"

class LeaderboardScreenAdj : public qb::Component {
public:
    enum class Constraint { Landscape = 0, Portrait = 1 };

    static LeaderboardScreenAdj* Instance();

    float UnitsSize = 1;
    Constraint constraint = Constraint::Portrait;
    qb::Color wireColor = qb::Color::white();

    float Width() const { return width_; }
    float Height() const { return height_; }
    qb::Vec3 BottomLeft() const { return point(-1, -1); }
    qb::Vec3 BottomCenter() const { return point(0, -1); }
    qb::Vec3 BottomRight() const { return point(1, -1); }
    qb::Vec3 MiddleLeft() const { return point(-1, 0); }
    qb::Vec3 MiddleCenter() const { return point(0, 0); }
    qb::Vec3 MiddleRight() const { return point(1, 0); }
    qb::Vec3 TopLeft() const { return point(-1, 1); }
    qb::Vec3 TopCenter() const { return point(0, 1); }
    qb::Vec3 TopRight() const { return point(1, 1); }

    void ComputeResolution();

protected:
    void onWake() override;

private:
    qb::Vec3 point(int a, int b) const { return {centre_.x + a * width_ / 2, centre_.y + b * height_ / 2, 0}; }
    qb::Ref<qb::Camera> camera_;
    float width_ = 0, height_ = 0;
    qb::Vec3 centre_{};
};
