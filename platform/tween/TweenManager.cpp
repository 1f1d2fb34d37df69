/*
 * Owns the running tweens and advances them from a hook on the App's tween phase. start stamps a
 * tween and appends it; pass and killWhere walk the list by index, and sweep drops what has ended.
 * Completions run in the middle of those walks and may start or kill tweens, so depth_ counts the
 * walks under way and erasing waits until it is back to 0.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>

namespace qb {

TweenManager::TweenManager(App& app) : app_(app), hook_(app.addHook(Phase::Tweens, [this] { pass(); })) {}

// The hook's callback captures this, so it has to go before the manager does.
TweenManager::~TweenManager() { app_.removeHook(hook_); }

void TweenManager::init() { defaultEase_ = kDefaultEase; }

TweenHandle TweenManager::start(std::shared_ptr<Tween> tween) {
    if (!tween) return {};
    tween->started(app_.timeNs(), defaultEase_, app_.random());
    tweens_.push_back(tween);
    return TweenHandle(std::move(tween));
}

void TweenManager::pass() {
    const std::int64_t now = app_.timeNs();
    ++depth_;
    const std::size_t n = tweens_.size();  // started from here on: the next pass
    std::size_t ended = 0;
    for (std::size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i].get();  // the vector may grow meanwhile; the tween stays owned
        t->advance(now);
        ended += t->isActive() ? 0 : 1;
    }
    --depth_;
    if (ended > 0) sweep();  // ended ones killed out of order are counted by the next pass
}

template <class Pred> std::size_t TweenManager::killWhere(Pred pred, bool complete) {
    ++depth_;
    std::size_t killed = 0;
    const std::size_t n = tweens_.size();  // completions may start more: those are left running
    for (std::size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i].get();
        // An earlier completion may have ended this tween already; it is then neither killed nor
        // counted again.
        if (!t->isActive() || !pred(*t)) continue;
        ++killed;
        t->kill(complete);
    }
    --depth_;
    sweep();
    return killed;
}

std::size_t TweenManager::killAll(bool complete) {
    return killWhere([](const Tween&) { return true; }, complete);
}

std::size_t TweenManager::killTweensOf(const SceneObject& object, bool complete) {
    // Component tweens record their object too, so this also finds them.
    return killWhere([&](const Tween& t) { return t.target().valid() && t.target().object.is(&object); }, complete);
}

std::size_t TweenManager::killTweensOf(const Component& component, bool complete) {
    return killWhere([&](const Tween& t) { return t.target().valid() && t.target().component.is(&component); },
                     complete);
}

void TweenManager::sweep() {
    // Erasing during a walk would shift the elements under its index and make its saved count
    // wrong.
    if (depth_ == 0) std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->isActive(); });
}

std::size_t TweenManager::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const std::shared_ptr<Tween>& t) { return t->isActive(); }));
}

std::size_t TweenManager::activeCountOf(const SceneObject& object) const {
    return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [&](const std::shared_ptr<Tween>& t) {
        return t->isActive() && t->target().valid() && t->target().object.is(&object);
    }));
}

// With ofComponent false, valid() doesn't look at the empty component.
TweenTarget TweenManager::targetOf(SceneObject& object) { return {object, nullptr, false}; }

TweenTarget TweenManager::targetOf(Component& component) {
    return {component.object(), component, true};
}

}  // namespace qb
