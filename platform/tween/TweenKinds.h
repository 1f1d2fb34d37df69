#pragma once
// The tween kinds, over any value a target exposes through an accessor. Used by the factories
// in Tweens.h and UiTweens.h; callers use those.
//
// Shapes (p is the eased progress, t the plain time fraction of the run):
// - to:     from + (to - from) * p.
// - punch:  start + punch * a_i * sin(pi * L * p), L = vibrato + 1 half-swings; the i-th swing
//           (0-based) has amplitude a_i = 1 - i / L, times elasticity when i is odd (the swings
//           back past the start). Vibrato 0 is one swing out and back.
// - shake:  N = max(2, round(vibrato * duration)) points, evenly spaced in p; point 0 and point
//           N are the start, the points between are offsets of length strength (times
//           (N - k) / N with fade-out), each turned 180 degrees +- up to randomness (0..180)
//           from the one before. A strength with no z shakes in the x-y plane.
// - jump:   from + (end - from) * p, plus power * 4f(1 - f) upwards, f the fraction of the
//           current jump (jumps spread evenly over t).
// - rotate: the shortest way from the start rotation to the end rotation.
// Snapping rounds every written component to a whole number.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

#include "platform/runtime/Math.h"
#include "platform/runtime/Random.h"
#include "platform/runtime/SceneObject.h"
#include "platform/tween/Tween.h"

namespace qb::tweenkind {

template <class V> struct Access {
    V (*get)(void* target);
    void (*set)(void* target, const V& value);
};

inline float mix(float a, float b, float p) { return a + (b - a) * p; }
inline Vec2 mix(Vec2 a, Vec2 b, float p) { return {mix(a.x, b.x, p), mix(a.y, b.y, p)}; }
inline Vec3 mix(Vec3 a, Vec3 b, float p) { return {mix(a.x, b.x, p), mix(a.y, b.y, p), mix(a.z, b.z, p)}; }
inline Color mix(Color a, Color b, float p) {
    return {mix(a.r, b.r, p), mix(a.g, b.g, p), mix(a.b, b.b, p), mix(a.a, b.a, p)};
}

inline float snap(float v) { return std::round(v); }
inline Vec2 snap(Vec2 v) { return {snap(v.x), snap(v.y)}; }
inline Vec3 snap(Vec3 v) { return {snap(v.x), snap(v.y), snap(v.z)}; }
inline Color snap(Color c) { return c; }

inline Vec3 widen(Vec2 v) { return {v.x, v.y, 0}; }
inline Vec3 widen(Vec3 v) { return v; }
template <class V> V narrow(Vec3 v) {
    if constexpr (std::is_same_v<V, Vec2>) return v.xy();
    else return v;
}

template <class V>
class ToTween : public Tween {
public:
    ToTween(TweenTarget target, Access<V> access, V to, double duration, bool snapping = false)
        : Tween(std::move(target), duration), access_(access), to_(to), snapping_(snapping) {}

protected:
    void begin(Random&) override { from_ = access_.get(targetPtr()); }
    void apply(float p, float) override {
        V v = p >= 1 ? to_ : (p <= 0 ? from_ : mix(from_, to_, p));
        access_.set(targetPtr(), snapping_ ? snap(v) : v);
    }

private:
    Access<V> access_;
    V from_{};
    V to_;
    bool snapping_;
};

template <class V>
class PunchTween : public Tween {
public:
    PunchTween(TweenTarget target, Access<V> access, V punch, double duration, int vibrato, float elasticity)
        : Tween(std::move(target), duration),
          access_(access),
          punch_(punch),
          swings_(std::max(0, vibrato) + 1),
          elasticity_(std::clamp(elasticity, 0.0f, 1.0f)) {}

protected:
    void begin(Random&) override { start_ = access_.get(targetPtr()); }
    void apply(float p, float) override {
        if (p <= 0 || p >= 1) {
            access_.set(targetPtr(), start_);
            return;
        }
        const float l = static_cast<float>(swings_);
        const int i = std::min(static_cast<int>(p * l), swings_ - 1);
        float a = 1.0f - static_cast<float>(i) / l;
        if (i % 2 == 1) a *= elasticity_;
        const float k = a * std::sin(std::numbers::pi_v<float> * l * p);
        access_.set(targetPtr(), start_ + punch_ * k);
    }

private:
    Access<V> access_;
    V punch_;
    int swings_;
    float elasticity_;
    V start_{};
};

template <class V>
class ShakeTween : public Tween {
public:
    ShakeTween(TweenTarget target, Access<V> access, double duration, V strength, int vibrato, float randomness,
               bool snapping, bool fadeOut)
        : Tween(std::move(target), duration),
          access_(access),
          strength_(widen(strength)),
          points_(std::max(2, static_cast<int>(std::lround(std::max(0, vibrato) * duration)))),
          randomness_(std::clamp(randomness, 0.0f, 180.0f)),
          snapping_(snapping),
          fadeOut_(fadeOut) {}

protected:
    void begin(Random& random) override {
        start_ = access_.get(targetPtr());
        offsets_.assign(static_cast<std::size_t>(points_) + 1, Vec3{});
        const bool planar = strength_.z == 0;
        Vec3 dir = planar ? planarDir(random.range(0.0f, 360.0f)) : randomUnit(random);
        float angle = 0;
        if (planar) angle = std::atan2(dir.y, dir.x) * 180.0f / std::numbers::pi_v<float>;
        for (int k = 1; k < points_; ++k) {
            if (k > 1) {
                const float turn = 180.0f + random.range(-randomness_, randomness_);
                if (planar) {
                    angle += turn;
                    dir = planarDir(angle);
                } else {
                    dir = turnAway(dir, turn, random);
                }
            }
            const float mag = fadeOut_ ? static_cast<float>(points_ - k) / static_cast<float>(points_) : 1.0f;
            offsets_[static_cast<std::size_t>(k)] = dir.scaled(strength_) * mag;
        }
    }
    void apply(float p, float) override {
        Vec3 off{};
        if (p > 0 && p < 1) {
            const float u = p * static_cast<float>(points_);
            const int k = std::min(static_cast<int>(u), points_ - 1);
            off = mix(offsets_[static_cast<std::size_t>(k)], offsets_[static_cast<std::size_t>(k) + 1],
                      u - static_cast<float>(k));
        }
        V v = start_ + narrow<V>(off);
        access_.set(targetPtr(), snapping_ ? snap(v) : v);
    }

private:
    static Vec3 planarDir(float degrees) {
        const float r = degrees * std::numbers::pi_v<float> / 180.0f;
        return {std::cos(r), std::sin(r), 0};
    }
    static Vec3 randomUnit(Random& random) {
        const float z = random.range(-1.0f, 1.0f);
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        const Vec3 d = planarDir(random.range(0.0f, 360.0f));
        return {d.x * r, d.y * r, z};
    }
    // The direction opposite to d, turned by (turn - 180) degrees about a random axis across d.
    static Vec3 turnAway(Vec3 d, float turn, Random& random) {
        Vec3 w = randomUnit(random);
        Vec3 axis{d.y * w.z - d.z * w.y, d.z * w.x - d.x * w.z, d.x * w.y - d.y * w.x};
        if (axis.length() < 1e-4f) axis = std::fabs(d.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        return Quat::angleAxis(turn, axis).rotate(d);
    }

    Access<V> access_;
    Vec3 strength_;
    int points_;
    float randomness_;
    bool snapping_;
    bool fadeOut_;
    V start_{};
    std::vector<Vec3> offsets_;
};

template <class V>
class JumpTween : public Tween {
public:
    JumpTween(TweenTarget target, Access<V> access, V end, float power, int jumps, double duration, bool snapping)
        : Tween(std::move(target), duration),
          access_(access),
          end_(end),
          power_(power),
          jumps_(std::max(0, jumps)),
          snapping_(snapping) {}

protected:
    void begin(Random&) override { start_ = access_.get(targetPtr()); }
    void apply(float p, float t) override {
        V v = p >= 1 ? end_ : (p <= 0 ? start_ : mix(start_, end_, p));
        if (jumps_ > 0 && t > 0 && t < 1) {
            const float f = t * static_cast<float>(jumps_);
            const float frac = f - std::floor(f);
            v.y += power_ * 4.0f * frac * (1.0f - frac);
        }
        access_.set(targetPtr(), snapping_ ? snap(v) : v);
    }

private:
    Access<V> access_;
    V end_;
    float power_;
    int jumps_;
    bool snapping_;
    V start_{};
};

class RotateTween : public Tween {
public:
    RotateTween(TweenTarget target, Quat to, double duration, bool world)
        : Tween(std::move(target), duration), to_(to.normalized()), world_(world) {}

protected:
    void begin(Random&) override {
        SceneObject& o = *target().object;
        from_ = world_ ? o.rotation() : o.transform().localRotation;
    }
    void apply(float p, float) override {
        SceneObject& o = *target().object;
        const Quat q = p >= 1 ? to_ : (p <= 0 ? from_ : Quat::slerp(from_, to_, p).normalized());
        if (world_) o.setRotation(q);
        else o.transform().localRotation = q;
    }

private:
    Quat from_{};
    Quat to_;
    bool world_;
};

}  // namespace qb::tweenkind
