/*
 * Plays a panel's show and hide by running scale, shake, fade and rotation tweens side by side and
 * waiting out their duration. Show and Hide, also reached through JumpIn and JumpOut, start a
 * routine and keep its handle in mRoutine, with routineIsHide_ telling which kind it is. mState
 * names the state being moved to, not the one reached, and the routines use it to skip work
 * already done or under way.
 */
#include "presentation/JumpInJumpOut.h"

#include "platform/runtime/App.h"
#include "platform/tween/Tweens.h"
#include "platform/tween/UiTweens.h"
#include "platform/ui/Button.h"

namespace Brindlewick::UI {

void JumpInJumpOut::onWake() {
    if (!canvasGroup) canvasGroup = get<qb::CanvasGroup>();
    if (!canvasGroup)
        app().log().warn("{}: no canvas group; the panel shows and hides without alpha and pointer changes",
                         object().name());
    // With activateOnEnabled set, onEnable chooses the starting state instead.
    if (!activateOnEnabled) SetToInitialState();
}

void JumpInJumpOut::onEnable() {
    if (!activateOnEnabled) return;
    if (startWithoutAnimation) {
        SetToInitialState();
    } else if (hideOnStart) {
        Hide();
    } else {
        // Kept in step with mRoutine, because Show stops a running routine only when this flag is
        // set.
        routineIsHide_ = false;
        mRoutine = startRoutine(ShowRoutine({}));
    }
}

void JumpInJumpOut::SetAlpha(float a) {
    if (auto* g = canvasGroup.get()) g->setAlpha(a);
}

void JumpInJumpOut::SetBlocking(bool on) {
    if (auto* g = canvasGroup.get()) g->setBlocksPointer(on);
}

qb::Vec3 JumpInJumpOut::RandomAngle(const MinMaxHelper& r) const {
    const float u = app().random().value();
    // For min 10, max 30 and u 0.25 the angle is 15, which the axis (0, 0, 1) turns into (0, 0,
    // 15).
    return rotationAxis * (r.min + u * (r.max - r.min));
}

void JumpInJumpOut::SetToInitialState() {
    // Without startWithoutAnimation this is all that happens. An active panel counts as Invisible
    // although it may be on screen, so the next Show animates it instead of returning at once.
    mState = object().activeInHierarchy() ? State::Invisible : State::Visible;
    if (!startWithoutAnimation) return;
    const MinMaxHelper* angles;
    State next;
    auto& t = object().transform();
    if (hideOnStart) {
        SetAlpha(0);
        if (controlUIRaycast) SetBlocking(false);
        if (scaleActive) t.localScale = {scaleMinMax.min, scaleMinMax.min, scaleMinMax.min};
        angles = &hideMinMaxRotation;
        next = State::Invisible;
    } else {
        SetAlpha(1);
        if (controlUIRaycast) SetBlocking(true);
        if (scaleActive) t.localScale = {scaleMinMax.max, scaleMinMax.max, scaleMinMax.max};
        angles = &showMinMaxRotation;
        next = State::Visible;
    }
    if (rotationActive) t.localRotation = qb::Quat::fromEuler(RandomAngle(*angles));
    mState = next;
}

// Run at the start of a show or hide, so that tweens of the previous one do not pull the same
// scale, alpha or rotation another way.
void JumpInJumpOut::KillAllTweens() {
    for (auto* h : {&shakeTween, &scaleTween, &blendTween, &rotationTween})
        if (*h) h->kill(false);
}

qb::RoutineHandle JumpInJumpOut::Show(std::function<void()> onFinished) {
    // A hide still on its way would blank the panel at its end, after this show began.
    if (routineIsHide_ && isRoutineRunning(mRoutine)) stopRoutine(mRoutine);
    routineIsHide_ = false;
    mRoutine = startRoutine(ShowRoutine(std::move(onFinished)));
    return mRoutine;
}

qb::RoutineHandle JumpInJumpOut::Hide(std::function<void()> onFinished) {
    // At alpha 0 there is nothing to animate: the caller gets its callback at once and an empty
    // handle, and onHideFinished is not raised.
    if (auto* g = canvasGroup.get(); g && g->alpha() == 0) {
        onHideStarted.raise();
        if (onFinished) onFinished();
        return {};
    }
    // Stops a show too, which may still be waiting for its displayTime and would otherwise start a
    // hide of its own later. On an inactive object nothing follows, and onFinished is not called.
    if (mRoutine) stopRoutine(mRoutine);
    if (!object().activeInHierarchy()) return mRoutine;
    routineIsHide_ = true;
    mRoutine = startRoutine(HideRoutine(std::move(onFinished)));
    return mRoutine;
}

// Without a button on the same object the answer is false, so JumpIn and JumpOut do nothing. Show
// and Hide do not ask.
bool JumpInJumpOut::ButtonUsable() const {
    auto* b = get<qb::Button>();
    return b && b->enabled() && b->interactable();
}

void JumpInJumpOut::JumpIn() {
    if (ButtonUsable()) Show();
}

void JumpInJumpOut::JumpOut() {
    if (ButtonUsable()) Hide();
}

qb::Routine JumpInJumpOut::ShowRoutine(std::function<void()> onFinished) {
    // Already visible or on the way there: either the panel is hidden first, which sets mState to
    // Invisible and lets the inner ShowRoutine animate, or the callback runs at once without
    // onShowFinished.
    if (mState == State::Visible) {
        if (hideBeforeShow) {
            co_await HideRoutine({});
            co_await ShowRoutine(std::move(onFinished));
        } else if (onFinished) {
            onFinished();
        }
        co_return;
    }
    KillAllTweens();
    mState = State::Visible;
    auto& o = object();
    if (shakeActive && showDuration > 0)
        shakeTween = qb::tween::shakeScale(o, showDuration, showShakeStrength, showShakeVibrato, showShakeRandomness, true)
                         .setEase(showShakeEase);
    if (scaleActive) scaleTween = qb::tween::scaleTo(o, scaleMinMax.max, showDuration).setEase(showScaleEase);
    if (!blendActive) {
        SetAlpha(1);
    } else if (auto* g = canvasGroup.get()) {
        // The hide left the group at alpha 0; the show brings it back.
        if (showDuration > 0)
            blendTween = qb::tween::fade(*g, 1, showDuration).setEase(showBlendEase);
        else
            g->setAlpha(1);
    }
    // The panel takes the pointer from the start of the show, whereas a hide releases it at its
    // end.
    if (controlUIRaycast) SetBlocking(true);
    if (rotationActive) {
        // Two separate draws: the panel jumps to an angle from the start range, then turns to one
        // from the show range.
        o.transform().localRotation = qb::Quat::fromEuler(RandomAngle(showStartMinMaxRotation));
        rotationTween = qb::tween::rotateTo(o, RandomAngle(showMinMaxRotation), showDuration).setEase(showRotationEase);
    }
    co_await qb::waitSeconds(showDuration);
    onShowFinished.raise();
    if (onFinished) onFinished();
    // With showDuration 0.5 and displayTime 2 the panel begins to hide by itself 2.5 s after the
    // show started. At 0 it stays until it is told to hide.
    if (displayTime > 0) {
        co_await qb::waitSeconds(displayTime);
        co_await HideRoutine({});
    }
}

qb::Routine JumpInJumpOut::HideRoutine(std::function<void()> onFinished) {
    if (mState == State::Invisible) {
        if (controlUIRaycast) SetBlocking(false);
        onHideStarted.raise();
        if (onFinished) onFinished();
        co_return;
    }
    onHideStarted.raise();
    KillAllTweens();
    mState = State::Invisible;
    auto& o = object();
    if (shakeActive && hideDuration > 0)
        shakeTween = qb::tween::shakeScale(o, hideDuration, hideShakeStrength, hideShakeVibrato, hideShakeRandomness, true)
                         .setEase(hideShakeEase);
    if (scaleActive) scaleTween = qb::tween::scaleTo(o, scaleMinMax.min, hideDuration).setEase(hideScaleEase);
    if (rotationActive)
        rotationTween = qb::tween::rotateTo(o, RandomAngle(hideMinMaxRotation), hideDuration).setEase(hideRotationEase);
    co_await qb::waitSeconds(hideDuration);
    // Alpha drops in one step once hideDuration has passed; the hide has no fade. Without blending
    // it drops only if shaking is on and the scale has reached exactly 0 on some axis.
    const qb::Vec3 s = o.transform().localScale;
    if (blendActive || (shakeActive && (s.x == 0 || s.y == 0 || s.z == 0))) {
        SetAlpha(0);
        if (controlUIRaycast) SetBlocking(false);
    }
    // The callback comes before the event here, the reverse of the order in ShowRoutine.
    if (onFinished) onFinished();
    onHideFinished.raise();
}

}  // namespace Brindlewick::UI
