#pragma once
// The App's tweens. Once a frame (the tween phase, after routines and delayed calls) every
// running tween advances, in the order they were started; each writes an absolute value, so of
// two tweens on the same value the one started later wins the frame. A tween started while the
// tweens advance (from a completion, say) begins with the next pass. Random draws (shakes) come
// from the App's generator, in that same order, so a seeded App repeats its shakes exactly.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/runtime/App.h"
#include "platform/tween/TweenHandle.h"

namespace qb {

class TweenManager {
public:
    explicit TweenManager(App& app);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;


    // Back to the defaults (the default ease).
    void init();
    void setDefaultEase(Ease e) { defaultEase_ = e; }
    Ease defaultEase() const { return defaultEase_; }

    // Takes a new tween and starts its clock now.
    TweenHandle start(std::shared_ptr<Tween> tween);

    // Without complete, the tweens stop where they are and never call their completion.
    // Returns how many tweens were running.
    std::size_t killAll(bool complete = false);
    // Every tween acting on the object: its transform or any of its components.
    std::size_t killTweensOf(const SceneObject& object, bool complete = false);
    // Every tween acting on this component.
    std::size_t killTweensOf(const Component& component, bool complete = false);

    std::size_t activeCount() const;
    std::size_t activeCountOf(const SceneObject& object) const;

    // The target records the tween kinds are built with.
    TweenTarget targetOf(SceneObject& object);
    TweenTarget targetOf(Component& component);

    App& app() const { return app_; }

private:
    void pass();
    template <class Pred> std::size_t killWhere(Pred pred, bool complete);
    void sweep();  // drops ended tweens unless a pass or a kill is under way

    App& app_;
    int hook_;
    Ease defaultEase_ = kDefaultEase;
    std::vector<std::shared_ptr<Tween>> tweens_;
    int depth_ = 0;
};

}  // namespace qb
