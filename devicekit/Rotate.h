#pragma once
// Spins its object about the vertical axis at 100 degrees a second. Error policy: none.
#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"

class Rotate : public qb::Component {
public:
    qb::Vec3 angle{};  // the object's world Euler angles in degrees

protected:
    void onStart() override;
    void onFrame() override;
};
