#pragma once
// One running tween: it waits out its delay, takes its start value from the target when it
// begins, then writes an absolute value to the target once a frame until its time has run out,
// and calls its completion once. Time is the App's game clock: a tween started at time T with
// delay d, duration D and n loops writes its end value in the first pass at or after
// T + d + n * D (durations and delays to the microsecond). A tween whose target is destroyed stops quietly, without completing.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/runtime/Ref.h"
#include "platform/tween/Ease.h"

namespace qb {

class Component;
class Random;
class SceneObject;

enum class LoopType {
    Restart,  // every run goes from the start value to the end value
    Yoyo,     // every second run goes back from the end value to the start value
};

enum class TweenState { Waiting, Running, Completed, Killed };

// What a tween acts on: the object, and the object or component whose value it writes. Both are
// weak references: they read null from the moment the target is being destroyed.
struct TweenTarget {
    Ref<SceneObject> object;
    Ref<const Component> component;  // empty on a tween of the object's own transform
    bool ofComponent = false;

    bool valid() const { return object && (!ofComponent || component); }
};

class Tween {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    void setEase(Ease e) { ease_ = e; }
    // count < 0 loops for ever; 0 counts as 1.
    void setLoops(int count, LoopType type);
    // Only before the tween has begun; counted from the moment it was started.
    void setDelay(double seconds);
    void setOnComplete(std::function<void()> fn) {
        if (isActive()) onComplete_ = std::move(fn);
    }

    // Stops the tween; with complete, it first writes its end value and calls its completion.
    void kill(bool complete = false);

    TweenState state() const { return state_; }
    bool isActive() const { return state_ == TweenState::Waiting || state_ == TweenState::Running; }
    Ease ease() const { return ease_; }
    double duration() const { return static_cast<double>(durationNs_) * 1e-9; }
    int loops() const { return loops_; }
    LoopType loopType() const { return loopType_; }
    const TweenTarget& target() const { return target_; }

protected:
    Tween(TweenTarget target, double duration);

    // Takes the start value from the target (random draws belong here too).
    virtual void begin(Random& random) = 0;
    // Writes the value at time fraction t of the current run (already turned round on a yoyo's
    // way back) with eased progress p.
    virtual void apply(float p, float t) = 0;

    // The SceneObject or Component written to; valid while target().valid().
    void* targetPtr() const;

private:
    friend class TweenManager;

    void started(std::int64_t nowNs, Ease defaultEase, Random& random);
    void advance(std::int64_t nowNs);
    void applyRun(std::int64_t run, float fraction);
    void finish();

    TweenTarget target_;
    Random* random_ = nullptr;
    std::int64_t durationNs_ = 0;
    std::int64_t createdNs_ = 0;
    std::int64_t startNs_ = 0;
    std::int64_t lastRun_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = kDefaultEase;
    TweenState state_ = TweenState::Waiting;
    std::function<void()> onComplete_;
};

}  // namespace qb
