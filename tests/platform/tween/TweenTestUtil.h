#pragma once
#include <gmock/gmock.h>

#include <cmath>

#include "platform/runtime/Math.h"

namespace qb::test {

inline bool near(float a, float b, float eps = 1e-4f) { return std::fabs(a - b) <= eps; }
inline bool near(Vec2 a, Vec2 b, float eps = 1e-4f) { return near(a.x, b.x, eps) && near(a.y, b.y, eps); }
inline bool near(Vec3 a, Vec3 b, float eps = 1e-4f) {
    return near(a.x, b.x, eps) && near(a.y, b.y, eps) && near(a.z, b.z, eps);
}
inline bool near(Color a, Color b, float eps = 1e-4f) {
    return near(a.r, b.r, eps) && near(a.g, b.g, eps) && near(a.b, b.b, eps) && near(a.a, b.a, eps);
}
// Same rotation (q and -q are the same).
inline bool sameRotation(Quat a, Quat b, float degrees = 0.05f) { return Quat::angle(a, b) <= degrees; }

// Steps an App n frames of dt.
template <class A> void frames(A& app, int n, double dt = 0.1) {
    for (int i = 0; i < n; ++i) app.step(dt);
}

}  // namespace qb::test
