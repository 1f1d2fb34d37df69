/*
 * Runs coroutines in slices between their waits. start wraps a routine in an entry and resumes it;
 * when the routine awaits something, the awaiter writes the kind of wait and its beginning into
 * that entry, and control returns to resume. Passes for the frame, the fixed step and the end of
 * the frame resume the entries whose wait is over, and a routine that ends wakes the one awaiting
 * it. Stopping only marks an entry; its frame is destroyed later, in sweep or with the scheduler.
 */
#include "platform/runtime/RoutineScheduler.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/App.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/SceneObject.h"

namespace qb {


void WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineEntry* e = h.promise().entry;
    if (!e) return;
    App& app = e->owner->app();
    e->kind = kind;
    e->waitFrame = app.frameCount();
    e->waitFixed = app.fixedStepCount();
    if (kind == WaitKind::Seconds) {
        // Negative, infinite and NaN times count as 0, which still waits for the next frame. A
        // wait of 0.5 adds 500000000 ns to the App's current time.
        double s = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
        e->wakeNs = app.timeNs() + static_cast<std::int64_t>(std::llround(s * 1e9));
    }
    e->until = kind == WaitKind::Until ? std::move(until) : std::function<bool()>{};
}

bool Routine::await_ready() {
    // Called inside a running routine: start the nested one on the same component.
    auto* app = App::current();
    RoutineEntry* parent = app ? app->routines().current() : nullptr;
    if (!parent || !h_) {
        nestedDone_ = true;
        return true;
    }
    RoutineScheduler& s = parent->owner->app().routines();
    RoutineHandle child = s.start(*parent->owner, std::move(*this));
    nestedId_ = child.id;
    // A nested routine that ended during start lets the parent go on without suspending.
    // finishNested has not woken the parent in that case, as the parent's kind is still None here.
    nestedDone_ = !s.isRunning(child);
    return nestedDone_;
}

void Routine::await_suspend(Handle parent) {
    RoutineEntry* e = parent.promise().entry;
    if (!e) return;
    e->kind = WaitKind::Nested;
    e->nestedId = nestedId_;
    e->waitFrame = e->owner->app().frameCount();
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
}

RoutineHandle RoutineScheduler::start(Component& owner, Routine routine) {
    // The entry takes over the frame here, so the Routine object, even one kept in an awaiting
    // parent's frame, no longer destroys it.
    Routine::Handle h = routine.release();
    if (!h) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextId_++;
    entry->owner = &owner;
    entry->handle = h;
    // Awaiters find the entry through the promise, so this is set before the first resume. The
    // entry lives on the heap, so its address holds when entries_ grows.
    h.promise().entry = entry.get();
    RoutineEntry& e = *entry;
    entries_.push_back(std::move(entry));
    resume(e);
    return {e.id};
}

void RoutineScheduler::resume(RoutineEntry& e) {
    if (e.stopped || e.done || e.running) return;
    e.kind = WaitKind::None;
    e.running = true;
    stack_.push_back(&e);
    app_.callInto([&] { e.handle.resume(); });
    stack_.pop_back();
    e.running = false;
    // The final suspend keeps the finished frame alive, so done() and the stored error can still
    // be read. An exception is logged and goes no further: a parent awaiting this routine resumes
    // as after a normal end.
    if (e.handle.done()) {
        e.done = true;
        if (auto err = e.handle.promise().error) {
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& ex) {
                app_.log().error("routine on {} ended by an exception: {}", e.owner->name(), ex.what());
            } catch (...) {
                app_.log().error("routine on {} ended by an unknown exception", e.owner->name());
            }
        }
        if (!e.stopped) finishNested(e);
    }
}

// Chains unwind by recursion: if A awaits B and B awaits C, the end of C resumes B, and if B then
// ends too, its own resume wakes A.
void RoutineScheduler::finishNested(RoutineEntry& child) {
    // A routine waiting for this one resumes in the same pass.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        RoutineEntry& p = *entries_[i];
        if (p.kind == WaitKind::Nested && p.nestedId == child.id && !p.stopped && !p.done) {
            resume(p);
            return;
        }
    }
}

RoutineEntry* RoutineScheduler::find(std::uint64_t id) const {
    for (auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

void RoutineScheduler::stop(RoutineHandle h) {
    if (auto* e = find(h.id)) e->stopped = true;
    if (passDepth_ == 0 && stack_.empty()) sweep();
}

void RoutineScheduler::stopAll(const Component& owner) {
    for (auto& e : entries_)
        if (e->owner == &owner) e->stopped = true;
    if (passDepth_ == 0 && stack_.empty()) sweep();
}

bool RoutineScheduler::isRunning(RoutineHandle h) const {
    auto* e = find(h.id);
    return e && !e->stopped && !e->done;
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->stopped && !e->done; }));
}

std::size_t RoutineScheduler::count(const Component& owner) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](auto& e) {
        return e->owner == &owner && !e->stopped && !e->done;
    }));
}

void RoutineScheduler::runFrame() {
    ++passDepth_;
    const std::int64_t now = app_.timeNs();
    const std::int64_t frame = app_.frameCount();
    // Routines started in this pass land at n or later and are left for the next one. Nothing is
    // erased while passDepth_ is above 0, so the indices hold.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *entries_[i];
        // A wait begun in frame 10 is first looked at in frame 11, even waitSeconds(0).
        if (e.stopped || e.done || e.running || e.waitFrame >= frame) continue;
        bool ready = false;
        switch (e.kind) {
            case WaitKind::Seconds: ready = now >= e.wakeNs; break;
            case WaitKind::NextFrame: ready = true; break;
            case WaitKind::Until: {
                bool r = false;
                app_.callInto([&] { r = !e.until || e.until(); });
                ready = r && !e.stopped;
                break;
            }
            case WaitKind::Nested: {
                auto* child = find(e.nestedId);
                // A nested routine stopped before its end never reaches finishNested; its parent
                // goes on once the sweep has removed the entry and find returns null.
                ready = !child || (child->done && !child->stopped);
                break;
            }
            default: break;
        }
        if (ready) resume(e);
    }
    --passDepth_;
    sweep();
}

void RoutineScheduler::runFixedStep() {
    ++passDepth_;
    const std::uint64_t fixed = app_.fixedStepCount();
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *entries_[i];
        // A wait begun at step count 7 resumes when the count is 8 or more.
        if (e.kind == WaitKind::FixedStep && !e.stopped && !e.done && e.waitFixed < fixed) resume(e);
    }
    --passDepth_;
}

void RoutineScheduler::runEndOfFrame() {
    ++passDepth_;
    const std::int64_t frame = app_.frameCount();
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *entries_[i];
        // Unlike in runFrame, a wait begun in the current frame counts. A routine that waits for
        // the end of the frame again while resumed here is left for the next pass, as each entry
        // is visited once.
        if (e.kind == WaitKind::EndOfFrame && !e.stopped && !e.done && e.waitFrame <= frame) resume(e);
    }
    --passDepth_;
    sweep();
}

void RoutineScheduler::sweep() {
    // Only between passes and outside every routine: a routine may stop itself or a sibling, and
    // destroying a frame that is running (or that the pass loop still holds) would free the stack
    // it runs on.
    if (passDepth_ > 0 || !stack_.empty()) return;
    // Destroying a frame runs its locals' destructors, which may stop or start routines:
    // take the dead entries out first.
    std::vector<std::unique_ptr<RoutineEntry>> dead;
    auto it = std::stable_partition(entries_.begin(), entries_.end(),
                                    [](auto& e) { return !(e->stopped || e->done) || e->running; });
    for (auto d = it; d != entries_.end(); ++d) dead.push_back(std::move(*d));
    entries_.erase(it, entries_.end());
    for (auto& e : dead) {
        if (e->handle) {
            e->handle.promise().entry = nullptr;
            e->handle.destroy();
            e->handle = {};
        }
    }
}

}  // namespace qb
