#pragma once
// Plays one short animation on its own object every time the object is enabled: a pop-up growth
// of the scale, a punch of the scale, or a series of jumps. A disable leaves the scale at 0; the
// punch and the jump put it back to 1 before they start, so they never play unseen.
//
// Errors: none.
#include "platform/runtime/Component.h"

class UIAnimController : public qb::Component {
public:
    enum class AnimationStyle { Popup = 0, PunchAnim = 1, JumpAnim = 2 };

    AnimationStyle thisAnimStyle = AnimationStyle::Popup;
    float chatBoxMinimizeValue = 0.35f;
    float chatBoxMaximizeValue = 1.0f;
    float timeDuration = 0.35f;
    float popupDelay = 0;
    float jumpOffset = 50;
    float jumpForce = 50;
    int numOfJumps = 3;
    float jumpDuration = 2;
    bool snapping = true;

    void Animate();
    qb::Routine PopupAnim();
    void PunchAnim();
    void JumpAnim();

protected:
    void onEnable() override { Animate(); }
    void onDisable() override;
};
