/*
 * Fires delayed calls from one unsorted list on the App's game clock. add stores an absolute due
 * time, cancel only marks entries, and run picks the earliest due call again and again, then
 * erases the marked ones. Owners are plain pointers that run reads, so dropDestroyed has to come
 * before they are freed.
 */
#include "platform/runtime/DelayedCalls.h"

#include <algorithm>

#include "platform/runtime/App.h"
#include "platform/runtime/Component.h"

namespace qb {

void DelayedCalls::add(Component& owner, const std::string& n, double delay, double interval, std::function<void()> fn) {
    if (!fn) return;
    // A positive interval that converts to 0 ns is raised to 1, since 0 means once.
    std::int64_t intervalNs = interval > 0 ? std::max<std::int64_t>(toGameNs(interval), 1) : 0;
    calls_.push_back({nextSeq_++, &owner, n, app_.timeNs() + toGameNs(delay), intervalNs, std::move(fn)});
}

void DelayedCalls::cancel(const Component& owner, const std::string* n) {
    for (auto& c : calls_)
        if (c.owner == &owner && (!n || c.name == *n)) c.cancelled = true;
}

bool DelayedCalls::has(const Component& owner, const std::string& n) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const Call& c) { return !c.cancelled && c.owner == &owner && c.name == n; });
}

void DelayedCalls::run() {
    const std::uint64_t limit = nextSeq_;  // calls posted while firing wait for the next frame
    const std::int64_t now = app_.timeNs();
    for (int fired = 0; fired < kMaxPerFrame; ++fired) {
        Call* best = nullptr;
        for (auto& c : calls_) {
            if (c.cancelled || c.seq >= limit || c.dueNs > now) continue;
            if (c.owner->destroyed()) {
                c.cancelled = true;
                continue;
            }
            if (!best || c.dueNs < best->dueNs || (c.dueNs == best->dueNs && c.seq < best->seq)) best = &c;
        }
        if (!best) break;
        // Copied, because the callback may add calls and so move the stored function while it
        // runs.
        auto fn = best->fn;
        // The next due time counts from the last one, not from now: due 10, interval 10 and now 35
        // fires for 10, 20 and 30 and leaves 40 for later.
        if (best->intervalNs > 0) best->dueNs += best->intervalNs;
        else best->cancelled = true;
        app_.callInto(fn);  // may add calls (the vector may grow): best is not used after this
    }
    std::erase_if(calls_, [](const Call& c) { return c.cancelled; });
}

void DelayedCalls::dropDestroyed() {
    std::erase_if(calls_, [](const Call& c) { return c.owner->destroyed(); });
}

}  // namespace qb
