#pragma once
// A caller's handle to a started tween. Setters chain and are harmless once the tween has
// ended; an empty handle is harmless too. A handle keeps the ended tween's state readable; the
// manager itself lets go of a tween as soon as it has ended.
//
//   qb::tween::scaleTo(label, {1.4f, 1.4f, 1}, 0.4f)
//       .setEase(qb::Ease::OutBack)
//       .onComplete([&] { ... });
#include <functional>
#include <memory>

#include "platform/tween/Tween.h"

namespace qb {

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::shared_ptr<Tween> t) : tween_(std::move(t)) {}

    TweenHandle& setEase(Ease e);
    TweenHandle& setLoops(int count, LoopType type = LoopType::Restart);
    TweenHandle& setDelay(double seconds);
    TweenHandle& onComplete(std::function<void()> fn);

    void kill(bool complete = false);
    bool isActive() const;
    // Killed for an empty handle.
    TweenState state() const;
    explicit operator bool() const { return tween_ != nullptr; }
    Tween* get() const { return tween_.get(); }
    void reset() { tween_.reset(); }

private:
    std::shared_ptr<Tween> tween_;
};

}  // namespace qb
