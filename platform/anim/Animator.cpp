/*
 * Chooses a clip from boolean parameters and plays its events on the App's clock. A changed choice
 * goes through rechoose(), which resets the playback state, and onFrame() then calls advance() to
 * fire what has come due. Callbacks may re-enter the animator, so generation_ tells advance()
 * whether the playback it began with still stands.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

namespace qb {

namespace {
std::int64_t toNs(double s) { return std::isfinite(s) && s > 0 ? static_cast<std::int64_t>(std::llround(s * 1e9)) : 0; }
}  // namespace

void Animator::addClip(AnimatorClip clip) {
    // advance() stops at the first event not yet due, so the list must be in time order; the
    // stable sort keeps events of equal time in the order given.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    clips_.push_back(std::move(clip));
    if (isActiveAndEnabled()) rechoose(false);
}

void Animator::setBool(const std::string& name, bool value) {
    bools_[name] = value;
    if (isActiveAndEnabled()) rechoose(false);
}

bool Animator::getBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}

int Animator::choose() const {
    int fallback = -1;
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        const auto& c = clips_[i];
        if (c.whenTrue.empty()) {
            if (fallback < 0) fallback = static_cast<int>(i);
        } else if (getBool(c.whenTrue)) {
            return static_cast<int>(i);
        }
    }
    return fallback;
}

void Animator::rechoose(bool restart) {
    const int next = choose();
    if (next == current_ && !restart) return;
    ++generation_;
    current_ = next;
    // Rounds and event times are counted from here, so the position fields below must be reset
    // together with it.
    startNs_ = app().timeNs();
    round_ = 0;
    nextEvent_ = 0;
    ended_ = false;
}

const AnimatorClip* Animator::currentClip() const {
    return current_ >= 0 ? &clips_[static_cast<std::size_t>(current_)] : nullptr;
}

std::string Animator::currentClipName() const {
    auto* c = currentClip();
    return c ? c->name : std::string();
}

double Animator::clipTime() const {
    auto* c = currentClip();
    if (!c) return 0;
    const std::int64_t len = toNs(c->length);
    std::int64_t e = app().timeNs() - startNs_;
    if (c->loop && len > 0) e %= len;
    else e = std::min(e, len);
    return static_cast<double>(e) * 1e-9;
}

void Animator::onEnable() {
    ++generation_;
    rechoose(true);
}

void Animator::onDisable() { ++generation_; }

void Animator::onFrame() { advance(); }

void Animator::advance() {
    if (current_ < 0) return;
    const std::uint64_t gen = generation_;
    // An index rather than a reference, since a callback that adds clips can reallocate clips_.
    const auto clipIndex = static_cast<std::size_t>(current_);
    const std::int64_t len = toNs(clips_[clipIndex].length);
    const std::int64_t elapsed = app().timeNs() - startNs_;
    // Without looping, time is capped at the length, so an event set later than the end does not
    // fire.
    const std::int64_t reached = clips_[clipIndex].loop ? elapsed : std::min(elapsed, len);
    // Events of every round reached, in order, until the clip changes under us. The clip is
    // looked up anew after every event: an event may add clips.
    for (;;) {
        const std::int64_t roundStart = round_ * len;
        while (nextEvent_ < clips_[clipIndex].events.size() &&
               roundStart + toNs(clips_[clipIndex].events[nextEvent_].time) <= reached) {
            // Copied and counted before the call: the function outlives a reallocation of clips_,
            // and the event cannot fire twice.
            auto fn = clips_[clipIndex].events[nextEvent_++].fn;
            if (fn) fn();
            if (generation_ != gen) return;
        }
        if (elapsed < roundStart + len) break;
        // A looping clip of zero length leaves here too; otherwise the rounds would never catch up
        // with elapsed.
        if (!clips_[clipIndex].loop || len <= 0) {
            if (!ended_) {
                ended_ = true;
                clipEnded_.raise(clips_[clipIndex].name);
                if (generation_ != gen) return;
            }
            break;
        }
        // A late frame catches up round by round: with a 2 s loop at 5 s, rounds 0 and 1 fire in
        // full, then round 2 (from 4 s) fires events up to 1 s.
        ++round_;
        nextEvent_ = 0;
    }
    if (auto& sample = clips_[clipIndex].sample) sample(clipTime());
}

}  // namespace qb
