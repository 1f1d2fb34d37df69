#pragma once
// Sits on the robot head: the end of each roll clip reports ON_FINISH_HEAD_ROT on the bus.
#include "platform/runtime/Component.h"
#include "platform/runtime/Ref.h"

namespace qb {
class Animator;
}

class RobotAnimCallback : public qb::Component {
public:
    static RobotAnimCallback* Instance();

    qb::Ref<qb::Animator> myAnimator;  // the head's animator (scene data)

    // The event at the end of the roll clip.
    void FinishHeadRotation();

protected:
    void onWake() override;
};
