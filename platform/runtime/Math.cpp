/*
 * Builds, combines and reads back rotations stored as quaternions. Public angles are in degrees
 * and become radians through kDeg. fromEuler composes three angleAxis turns, and euler takes such
 * a product apart again; a product applies its right operand first. rotate and slerp expect unit
 * quaternions.
 */
#include "platform/runtime/Math.h"

#include <numbers>

namespace qb {

namespace {
constexpr float kDeg = std::numbers::pi_v<float> / 180.0f;
}

Quat Quat::angleAxis(float degrees, Vec3 axis) {
    float len = axis.length();
    if (len == 0) return {};
    axis = axis / len;
    // Quaternions hold half the angle: 90 degrees about z gives z and w of about 0.7071.
    float h = degrees * kDeg * 0.5f;
    float s = std::sin(h);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

Quat Quat::fromEuler(Vec3 d) {
    return angleAxis(d.y, {0, 1, 0}) * angleAxis(d.x, {1, 0, 0}) * angleAxis(d.z, {0, 0, 1});
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y,
            w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w,
            w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::rotate(Vec3 v) const {
    Quat p{v.x, v.y, v.z, 0};
    Quat r = (*this) * p * inverse();
    return {r.x, r.y, r.z};
}

Quat Quat::normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n == 0) return {};
    return {x / n, y / n, z / n, w / n};
}

Vec3 Quat::euler() const {
    // Inverse of fromEuler's y * x * z order.
    auto wrap = [](float a) {
        a = std::fmod(a, 360.0f);
        if (a < 0) a += 360.0f;
        if (a >= 360.0f - 1e-4f) a = 0;
        return a;
    };
    float sinx = 2 * (w * x - y * z);
    float ex;
    float ey;
    float ez;
    // Near x = 90 or -90 degrees, y and z turn about the same axis, so z is set to 0 and y takes
    // the whole turn: fromEuler of (90, 30, 10) reads back as (90, 20, 0).
    if (std::fabs(sinx) >= 0.9999f) {
        ex = std::copysign(90.0f, sinx);
        ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z)) / kDeg;
        ez = 0;
    } else {
        ex = std::asin(sinx) / kDeg;
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y)) / kDeg;
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z)) / kDeg;
    }
    return {wrap(ex), wrap(ey), wrap(ez)};
}

float Quat::angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, hence fabs; the clamp keeps rounding from handing acos a
    // value above 1, which would give NaN.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    if (d > 1) d = 1;
    return 2 * std::acos(d) / kDeg;
}

Quat Quat::slerp(const Quat& a, const Quat& bIn, float t) {
    Quat b = bIn;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (d < 0) {  // the shortest way
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Close to parallel, sin(th) nears 0 and the division below loses accuracy, so a normalized
    // lerp stands in.
    if (d > 0.9995f) {
        return Quat{lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)}.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s;
    float wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace qb
