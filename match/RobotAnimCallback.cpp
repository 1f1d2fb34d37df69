/*
 * Ends a head roll: the animator is switched off and its flag cleared before the message is
 * published.
 */
#include "match/RobotAnimCallback.h"

#include "match/MessageBus.h"
#include "platform/anim/Animator.h"
#include "platform/runtime/App.h"

RobotAnimCallback* RobotAnimCallback::Instance() { return qb::instanceOf<RobotAnimCallback>(); }

void RobotAnimCallback::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void RobotAnimCallback::FinishHeadRotation() {
    // Without an animator the message still goes out, so its receivers are not kept waiting.
    if (myAnimator) {
        myAnimator->setEnabled(false);
        myAnimator->setBool("RotateHead", false);
    }
    MessageBus::Publish(app(), RXMsg::Create(this, MSG_ID::ON_FINISH_HEAD_ROT));
}
