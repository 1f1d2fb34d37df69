/*
 * Defines plain float value types for vectors, rotations and colours, with the short operations in
 * place and the longer Quat ones in Math.cpp. Operators return new values and leave their operands
 * alone. The inline code doesn't check ranges: dividing by zero follows float rules, and lerp runs
 * past its ends when t leaves 0 to 1.
 */
#pragma once
// Small value types shared by the platform: vectors, a rotation and a colour.
#include <cmath>

namespace qb {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 scaled(Vec2 o) const { return {x * o.x, y * o.y}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

// A rotation as a unit quaternion.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    // Compares components, so q and -q are unequal though they turn alike; angle() gives about 0
    // for them.
    constexpr bool operator==(const Quat&) const = default;

    static Quat identity() { return {}; }
    // Euler angles in degrees, applied z, then x, then y (a screen's roll first).
    static Quat fromEuler(Vec3 degrees);
    // The axis may have any nonzero length; a zero axis gives the identity.
    static Quat angleAxis(float degrees, Vec3 axis);
    Vec3 euler() const;  // degrees, each in [0, 360)
    Quat operator*(const Quat& o) const;
    Vec3 rotate(Vec3 v) const;
    // The conjugate, which is the inverse only at unit length; normalize first if rounding has
    // built up over many products.
    Quat inverse() const { return {-x, -y, -z, w}; }
    Quat normalized() const;
    static float angle(const Quat& a, const Quat& b);  // degrees between two rotations
    static Quat slerp(const Quat& a, const Quat& b, float t);
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    // Expects 0 to 255 and doesn't clamp: 51 becomes 0.2, and 510 would become 2.
    static constexpr Color rgba8(int r, int g, int b, int a = 255) {
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// lerp(10, 20, 0.25) is 12.5, and t = 1.5 gives 25.
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

}  // namespace qb
