/*
 * Drives one tween from waiting to its end. advance turns the time since the start into a run
 * number and a fraction, and applyRun eases the fraction and hands it to the subclass's apply.
 * Each value comes from the whole elapsed time in integer nanoseconds, so frame errors don't pile
 * up. started has to come first, because begin draws on the random source it stores.
 */
#include "platform/tween/Tween.h"

#include <cmath>

#include "platform/runtime/Component.h"
#include "platform/runtime/SceneObject.h"

namespace qb {

namespace {
// Durations and delays are taken to the microsecond, so that a duration given as a float (0.2f
// is 0.2000000030 s) ends on the frame a caller expects.
std::int64_t toNs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return static_cast<std::int64_t>(std::llround(seconds * 1e6)) * 1000;
}
}  // namespace

Tween::Tween(TweenTarget target, double duration) : target_(std::move(target)), durationNs_(toNs(duration)) {}

void* Tween::targetPtr() const {
    return target_.ofComponent ? static_cast<void*>(const_cast<Component*>(target_.component.get()))
                               : static_cast<void*>(target_.object.get());
}

void Tween::setLoops(int count, LoopType type) {
    loops_ = count == 0 ? 1 : (count < 0 ? -1 : count);
    loopType_ = type;
}

void Tween::setDelay(double seconds) {
    if (state_ != TweenState::Waiting) return;
    // Counted from createdNs_, so a second call replaces the first delay instead of adding to it.
    startNs_ = createdNs_ + toNs(seconds);
}

void Tween::started(std::int64_t nowNs, Ease defaultEase, Random& random) {
    createdNs_ = nowNs;
    startNs_ = nowNs;
    random_ = &random;
    // Overwrites an ease set before the start; setters called on the handle come later and win.
    ease_ = defaultEase;
}

void Tween::advance(std::int64_t nowNs) {
    if (!isActive()) return;
    if (!target_.valid()) {
        state_ = TweenState::Killed;
        onComplete_ = nullptr;
        return;
    }
    if (nowNs < startNs_) return;
    if (state_ == TweenState::Waiting) {
        state_ = TweenState::Running;
        begin(*random_);
    }
    const std::int64_t elapsed = nowNs - startNs_;
    if (durationNs_ <= 0) {
        finish();
        return;
    }
    // With a duration of 0.2 s and 0.5 s elapsed, run is 2 and the fraction 0.5.
    const std::int64_t run = elapsed / durationNs_;
    if (loops_ > 0 && run >= loops_) {
        finish();
        return;
    }
    lastRun_ = run;
    applyRun(run, static_cast<float>(static_cast<double>(elapsed - run * durationNs_) / static_cast<double>(durationNs_)));
}

void Tween::applyRun(std::int64_t run, float fraction) {
    const float t = (loopType_ == LoopType::Yoyo && run % 2 == 1) ? 1.0f - fraction : fraction;
    apply(easeProgress(ease_, t), t);
}

void Tween::finish() {
    // A yoyo of 2 loops ends on run 1, whose turned fraction is 0, so it finishes on the start
    // value. An endless tween ends the run it was last in.
    applyRun(loops_ > 0 ? loops_ - 1 : lastRun_, 1.0f);
    state_ = TweenState::Completed;
    if (onComplete_) {
        // Moved out and cleared first, with the state already Completed, so a kill from inside the
        // callback does nothing and the completion can't run twice.
        auto fn = std::move(onComplete_);
        onComplete_ = nullptr;
        fn();
    }
}

void Tween::kill(bool complete) {
    if (!isActive()) return;
    if (!complete || !target_.valid()) {
        state_ = TweenState::Killed;
        onComplete_ = nullptr;
        return;
    }
    // A tween still in its delay has no start value yet; begin must take it before finish writes.
    if (state_ == TweenState::Waiting) {
        state_ = TweenState::Running;
        begin(*random_);
    }
    finish();
}

}  // namespace qb
