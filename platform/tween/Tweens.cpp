/*
 * Builds the transform tweens and hands them to the TweenManager service of the object's own App.
 * For scale and position a factory also passes an accessor pair, which reads the value at begin
 * and writes it as the tween runs. The accessors get an untyped pointer, so they must match the
 * target record: the object for plain transforms, the rect transform for UI positions. The two
 * start helpers make that record.
 */
#include "platform/tween/Tweens.h"

#include <memory>

#include "platform/tween/TweenKinds.h"
#include "platform/ui/RectTransform.h"

namespace qb::tween {

using namespace tweenkind;

namespace {

SceneObject& obj(void* p) { return *static_cast<SceneObject*>(p); }

constexpr Access<Vec3> kLocalScale{
    [](void* p) { return obj(p).transform().localScale; },
    [](void* p, const Vec3& v) { obj(p).transform().localScale = v; }};
constexpr Access<Vec3> kLocalPosition{
    [](void* p) { return obj(p).transform().localPosition; },
    [](void* p, const Vec3& v) { obj(p).transform().localPosition = v; }};

// A UI element's local position belongs to its rect transform (derived from the anchored
// position): moves go through it so that they and the layout agree.
constexpr Access<Vec3> kRectLocalPosition{
    [](void* p) { return static_cast<RectTransform*>(p)->localPosition(); },
    [](void* p, const Vec3& v) { static_cast<RectTransform*>(p)->setLocalPosition(v); }};

template <class K, class... A> TweenHandle startOn(SceneObject& o, A&&... args) {
    auto& m = o.app().service<TweenManager>();
    return m.start(std::make_shared<K>(m.targetOf(o), std::forward<A>(args)...));
}

// The local position of o, through its rect transform when it has one.
template <template <class> class K, class... A> TweenHandle startOnPosition(SceneObject& o, A&&... args) {
    auto& m = o.app().service<TweenManager>();
    // The target is then the component, so the tween also stops when only the rect transform is
    // destroyed, and killTweensOf on that component finds it.
    if (auto* r = RectTransform::of(o))
        return m.start(std::make_shared<K<Vec3>>(m.targetOf(*r), kRectLocalPosition, std::forward<A>(args)...));
    return m.start(std::make_shared<K<Vec3>>(m.targetOf(o), kLocalPosition, std::forward<A>(args)...));
}

}  // namespace

// Running tweens keep their ease, since each took its own copy when it started.
void init(App& app) { app.service<TweenManager>().init(); }

TweenHandle scaleTo(SceneObject& o, Vec3 to, float duration) {
    return startOn<ToTween<Vec3>>(o, kLocalScale, to, duration);
}

TweenHandle scaleTo(SceneObject& o, float uniform, float duration) {
    return scaleTo(o, Vec3{uniform, uniform, uniform}, duration);
}

// With vibrato 1 and elasticity 1 there are 2 half-swings: at eased progress 0.25 the scale is off
// by the full punch, at 0.75 by minus half of it.
TweenHandle punchScale(SceneObject& o, Vec3 punch, float duration, int vibrato, float elasticity) {
    return startOn<PunchTween<Vec3>>(o, kLocalScale, punch, duration, vibrato, elasticity);
}

// A duration of 0.5 s at vibrato 10 gives 5 points and so 4 offsets, which fade through 0.8, 0.6,
// 0.4 and 0.2 of the strength. The false turns snapping off.
TweenHandle shakeScale(SceneObject& o, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    return startOn<ShakeTween<Vec3>>(o, kLocalScale, duration, strength, vibrato, randomness, false, fadeOut);
}

TweenHandle shakeScale(SceneObject& o, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    // A z of 0 makes the shake planar, so the z scale stays as it was.
    return shakeScale(o, duration, Vec3{strength, strength, 0}, vibrato, randomness, fadeOut);
}

TweenHandle shakePosition(SceneObject& o, float duration, Vec3 strength, int vibrato, float randomness,
                          bool snapping, bool fadeOut) {
    return startOnPosition<ShakeTween>(o, duration, strength, vibrato, randomness, snapping, fadeOut);
}

TweenHandle shakePosition(SceneObject& o, float duration, float strength, int vibrato, float randomness,
                          bool snapping, bool fadeOut) {
    return shakePosition(o, duration, Vec3{strength, strength, 0}, vibrato, randomness, snapping, fadeOut);
}

// RotateTween takes no accessor: it reaches the rotation through the target's object, and its last
// argument selects world over local.
TweenHandle rotateTo(SceneObject& o, Quat to, float duration) { return startOn<RotateTween>(o, to, duration, false); }

TweenHandle rotateTo(SceneObject& o, Vec3 eulerDegrees, float duration) {
    return rotateTo(o, Quat::fromEuler(eulerDegrees), duration);
}

TweenHandle rotateWorldTo(SceneObject& o, Quat to, float duration) {
    return startOn<RotateTween>(o, to, duration, true);
}

TweenHandle rotateWorldTo(SceneObject& o, Vec3 eulerDegrees, float duration) {
    return rotateWorldTo(o, Quat::fromEuler(eulerDegrees), duration);
}

// With power 30 and 2 jumps, a quarter of the time is halfway through the first hop, where the
// lift is 30 * 4 * 0.5 * 0.5 = 30.
TweenHandle jumpLocal(SceneObject& o, Vec3 end, float power, int jumps, float duration, bool snapping) {
    return startOnPosition<JumpTween>(o, end, power, jumps, duration, snapping);
}

// Looks only in this object's App, and counts tweens on its components too.
std::size_t killTweensOf(SceneObject& o, bool complete) {
    return o.app().service<TweenManager>().killTweensOf(o, complete);
}

std::size_t killTweensOf(Component& c, bool complete) { return c.app().service<TweenManager>().killTweensOf(c, complete); }

std::size_t killAll(App& app, bool complete) { return app.service<TweenManager>().killAll(complete); }

}  // namespace qb::tween
