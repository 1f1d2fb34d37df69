#pragma once
// Tweens of scene objects' transforms, and kill. Every tween starts now, on the object's App,
// with the App's default ease unless the handle sets another; see TweenKinds.h for the shapes.
//
//   qb::tween::scaleTo(obj, 1.1f, 0.2f).setLoops(5, qb::LoopType::Restart).onComplete(...);
//   qb::tween::killAll(app);
#include <cstddef>

#include "platform/runtime/App.h"
#include "platform/tween/TweenHandle.h"
#include "platform/tween/TweenManager.h"

namespace qb::tween {

// Back to the library's defaults on this App (the default ease).
void init(App& app);

// Local scale to a value.
TweenHandle scaleTo(SceneObject& o, Vec3 to, float duration);
TweenHandle scaleTo(SceneObject& o, float uniform, float duration);
// Local scale swings out by punch and back to where it started.
TweenHandle punchScale(SceneObject& o, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
// Local scale or local position shakes about where it started and comes back to it. A single
// strength shakes x and y.
TweenHandle shakeScale(SceneObject& o, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                       bool fadeOut = true);
TweenHandle shakeScale(SceneObject& o, float duration, float strength = 1, int vibrato = 10, float randomness = 90,
                       bool fadeOut = true);
TweenHandle shakePosition(SceneObject& o, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                          bool snapping = false, bool fadeOut = true);
TweenHandle shakePosition(SceneObject& o, float duration, float strength = 1, int vibrato = 10,
                          float randomness = 90, bool snapping = false, bool fadeOut = true);
// Local or world rotation to Euler angles in degrees (or a rotation), the shortest way.
TweenHandle rotateTo(SceneObject& o, Vec3 eulerDegrees, float duration);
TweenHandle rotateTo(SceneObject& o, Quat to, float duration);
TweenHandle rotateWorldTo(SceneObject& o, Vec3 eulerDegrees, float duration);
TweenHandle rotateWorldTo(SceneObject& o, Quat to, float duration);
// Local position to end in a number of hops of the given height. (Local positions of UI
// elements are read and written through their rect transform.)
TweenHandle jumpLocal(SceneObject& o, Vec3 end, float power, int jumps, float duration, bool snapping = false);

// Kill without completing unless complete; the number of tweens stopped.
std::size_t killTweensOf(SceneObject& o, bool complete = false);
std::size_t killTweensOf(Component& c, bool complete = false);
std::size_t killAll(App& app, bool complete = false);

}  // namespace qb::tween
