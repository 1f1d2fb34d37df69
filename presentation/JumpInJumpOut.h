#pragma once
// Animates a UI panel in and out: a show shakes and scales it up, turns it between two random
// angles, makes it opaque and lets it take the pointer; a hide shakes and scales it down, turns it
// and finally makes it transparent and blind to the pointer. It can hide itself a while after a
// show, start shown or hidden without animation, and run its start behaviour on every enable.
//
// Alpha with blendActive: a show fades the canvas group back to opaque over its duration (a
// hide leaves it at 0). A show stops a hide that is still running, so the hide's last step never
// blanks a panel that is being shown. Without a canvas group the alpha and pointer steps are
// skipped (logged once at wake).
//
// Errors: none thrown.
#include <functional>

#include "platform/runtime/Events.h"
#include "platform/runtime/Ref.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenHandle.h"
#include "platform/ui/CanvasGroup.h"
#include "presentation/MinMaxHelper.h"

namespace Brindlewick::UI {

class JumpInJumpOut : public qb::Component {
public:
    enum class State { Visible = 0, Invisible = 1 };

    qb::Ref<qb::CanvasGroup> canvasGroup;
    bool controlUIRaycast = false;
    bool startWithoutAnimation = false;
    bool hideOnStart = false;
    bool activateOnEnabled = false;
    bool hideBeforeShow = false;
    float displayTime = 0;
    float showDuration = 0.5f;
    float hideDuration = 0.5f;
    bool blendActive = true;
    qb::Ease showBlendEase = qb::Ease::InOutQuad, hideBlendEase = qb::Ease::InOutQuad;
    bool scaleActive = true;
    qb::Ease showScaleEase = qb::Ease::InOutQuad, hideScaleEase = qb::Ease::InOutQuad;
    MinMaxHelper scaleMinMax{0, 1};
    bool shakeActive = true;
    float showShakeStrength = 0.1f;
    int showShakeVibrato = 10;
    float showShakeRandomness = 90;
    qb::Ease showShakeEase = qb::Ease::InOutQuad, hideShakeEase = qb::Ease::InOutQuad;
    float hideShakeStrength = 0.1f;
    int hideShakeVibrato = 10;
    float hideShakeRandomness = 90;
    bool rotationActive = true;
    qb::Vec3 rotationAxis{0, 0, 1};
    qb::Ease showRotationEase = qb::Ease::InOutQuad, hideRotationEase = qb::Ease::InOutQuad;
    MinMaxHelper showStartMinMaxRotation{-15, 15};
    MinMaxHelper showMinMaxRotation{-15, 15};
    MinMaxHelper hideMinMaxRotation{-15, 15};
    qb::EventList<> onShowFinished, onHideStarted, onHideFinished;
    State mState = State::Invisible;
    qb::RoutineHandle mRoutine;
    qb::TweenHandle shakeTween, scaleTween, blendTween, rotationTween;

    qb::RoutineHandle Show(std::function<void()> onFinished = {});
    qb::RoutineHandle Hide(std::function<void()> onFinished = {});
    void JumpIn();
    void JumpOut();
    void SetToInitialState();
    void KillAllTweens();

protected:
    void onWake() override;
    void onEnable() override;

private:
    qb::Routine ShowRoutine(std::function<void()> onFinished);
    qb::Routine HideRoutine(std::function<void()> onFinished);
    qb::Vec3 RandomAngle(const MinMaxHelper& r) const;
    bool ButtonUsable() const;
    void SetAlpha(float a);
    void SetBlocking(bool on);
    bool routineIsHide_ = false;
};

}  // namespace Brindlewick::UI
