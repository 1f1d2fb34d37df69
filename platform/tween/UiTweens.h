#pragma once
// Tweens of UI elements: anchored positions of rect transforms, alphas of canvas groups and
// graphics (images, labels), image fills and graphic colours. A UI element's scale and rotation
// are its object's transform: scaleTo, punchScale, shakeScale and rotateTo of Tweens.h serve
// them (and shakePosition and jumpLocal move an element's local position through its rect
// transform, so they agree with the layout).
#include "platform/tween/Tweens.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace qb::tween {

TweenHandle anchorPosTo(RectTransform& r, Vec2 to, float duration, bool snapping = false);
TweenHandle jumpAnchored(RectTransform& r, Vec2 end, float power, int jumps, float duration, bool snapping = false);
TweenHandle shakeAnchorPos(RectTransform& r, float duration, Vec2 strength, int vibrato = 10, float randomness = 90,
                           bool snapping = false, bool fadeOut = true);
TweenHandle shakeAnchorPos(RectTransform& r, float duration, float strength = 100, int vibrato = 10,
                           float randomness = 90, bool snapping = false, bool fadeOut = true);

TweenHandle fade(CanvasGroup& g, float alpha, float duration);
TweenHandle fade(Graphic& g, float alpha, float duration);  // the colour's alpha
TweenHandle colorTo(Graphic& g, Color to, float duration);
TweenHandle fillTo(Image& image, float amount, float duration);

}  // namespace qb::tween
