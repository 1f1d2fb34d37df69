/*
 * Chooses one of three scale or jump animations by the configured style and starts it on the
 * component's own object. Only the pop-up runs as a routine, because it may have to wait first.
 */
#include "presentation/UIAnimController.h"

#include "platform/runtime/App.h"
#include "platform/tween/Tweens.h"

void UIAnimController::Animate() {
    switch (thisAnimStyle) {
        case AnimationStyle::Popup: startRoutine(PopupAnim()); break;
        case AnimationStyle::PunchAnim: PunchAnim(); break;
        case AnimationStyle::JumpAnim: JumpAnim(); break;
    }
}

qb::Routine UIAnimController::PopupAnim() {
    // The scale is not touched until the wait is over, so after a disable the object stays at 0
    // meanwhile.
    if (popupDelay > 0) co_await qb::waitSeconds(popupDelay);
    const float s = chatBoxMinimizeValue;
    object().transform().localScale = {s, s, s};
    qb::tween::scaleTo(object(), chatBoxMaximizeValue, timeDuration);
}

void UIAnimController::PunchAnim() {
    // A punch swings about the scale it finds; after a disable that is 0.
    object().transform().localScale = {1, 1, 1};
    qb::tween::punchScale(object(), {0.5f, 0.5f, 0.5f}, 0.25f, 10, 1);
}

void UIAnimController::JumpAnim() {
    object().transform().localScale = {1, 1, 1};
    // The jump's end point is relative to the position found now, not to a stored one.
    const qb::Vec3 from = object().transform().localPosition;
    qb::tween::jumpLocal(object(), {from.x, from.y + jumpOffset, from.z}, jumpForce, numOfJumps, jumpDuration, snapping);
}

void UIAnimController::onDisable() { object().transform().localScale = {0, 0, 0}; }
