/*
 * Forwards calls to the shared tween if there is one; what a late call does is up to Tween, which
 * ignores a delay once it has begun.
 */
#include "platform/tween/TweenHandle.h"

namespace qb {

TweenHandle& TweenHandle::setEase(Ease e) {
    if (tween_) tween_->setEase(e);
    return *this;
}

TweenHandle& TweenHandle::setLoops(int count, LoopType type) {
    if (tween_) tween_->setLoops(count, type);
    return *this;
}

TweenHandle& TweenHandle::setDelay(double seconds) {
    if (tween_) tween_->setDelay(seconds);
    return *this;
}

// A second call replaces the first completion; the two don't add up.
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (tween_) tween_->setOnComplete(std::move(fn));
    return *this;
}

void TweenHandle::kill(bool complete) {
    if (tween_) tween_->kill(complete);
}

bool TweenHandle::isActive() const {
    return tween_ && tween_->isActive();
}

TweenState TweenHandle::state() const {
    return tween_ ? tween_->state() : TweenState::Killed;
}

}  // namespace qb
