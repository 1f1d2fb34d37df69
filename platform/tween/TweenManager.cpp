#include "platform/tween/TweenManager.h"

#include <algorithm>

namespace qb {

namespace {
// Sits on an object whose transform is tweened so that the object's destruction reaches the
// tweens (its life ties are cut when the object goes). It is added disabled, so that it never
// starts and the frame loops pass it by; it is not cloned with the object.
class TweenLifeLink : public Component {};
}  // namespace

TweenManager::TweenManager(App& app) : app_(app), hook_(app.addHook(Phase::Tweens, [this] { pass(); })) {}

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
    if (life_.size() >= lifePruneAt_) prune();
}

template <class Pred> std::size_t TweenManager::killWhere(Pred pred, bool complete) {
    ++depth_;
    std::size_t killed = 0;
    const std::size_t n = tweens_.size();  // completions may start more: those are left running
    for (std::size_t i = 0; i < n; ++i) {
        Tween* t = tweens_[i].get();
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
    return killWhere([&](const Tween& t) { return t.target().valid() && t.target().object == &object; }, complete);
}

std::size_t TweenManager::killTweensOf(const Component& component, bool complete) {
    return killWhere([&](const Tween& t) { return t.target().valid() && t.target().component == &component; },
                     complete);
}

void TweenManager::sweep() {
    if (depth_ == 0) std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) { return !t->isActive(); });
}

std::size_t TweenManager::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const std::shared_ptr<Tween>& t) { return t->isActive(); }));
}

std::size_t TweenManager::activeCountOf(const SceneObject& object) const {
    return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [&](const std::shared_ptr<Tween>& t) {
        return t->isActive() && t->target().valid() && t->target().object == &object;
    }));
}

std::shared_ptr<bool> TweenManager::lifeFlag(const void* key, Component& holder) {
    auto& flag = life_[key];
    if (!flag || !*flag) {  // none yet, or one of a destroyed target that had the same address
        flag = std::make_shared<bool>(true);
        holder.tieToLife(Connection(flag));
    }
    return flag;
}

TweenTarget TweenManager::targetOf(SceneObject& object) {
    auto it = life_.find(&object);
    if (it != life_.end() && *it->second) return {&object, nullptr, it->second};
    auto* link = object.get<TweenLifeLink>();
    if (!link) {
        auto made = std::make_unique<TweenLifeLink>();
        made->setEnabled(false);
        link = static_cast<TweenLifeLink*>(&object.addExisting(std::move(made)));
    }
    return {&object, nullptr, lifeFlag(&object, *link)};
}

TweenTarget TweenManager::targetOf(Component& component) {
    return {&component.object(), &component, lifeFlag(&component, component)};
}

void TweenManager::prune() {
    std::erase_if(life_, [](const auto& kv) { return !*kv.second; });
    lifePruneAt_ = std::max<std::size_t>(64, life_.size() * 2);
}

}  // namespace qb
