#pragma once
// A push stream: every emission calls the subscribers synchronously, in the order they
// subscribed. A subscriber may end any subscription (its own included), subscribe more or emit
// again while it is called; subscriptions made during an emission are first called by the next.
// A subscription tied to a component is no longer called once that component or its object is
// marked for destruction, and ends for good when the component is destroyed.
#include "platform/runtime/Events.h"

namespace qb {

template <class... Args>
class Stream {
public:
    using Fn = std::function<void(const Args&...)>;

    Connection subscribe(Fn fn) { return list_.add(std::move(fn)); }
    // Ends when the owner is destroyed.
    Connection subscribe(Component& owner, Fn fn) { return list_.addForLife(owner, std::move(fn)); }
    // Ends when the owner is disabled or destroyed.
    Connection subscribeWhileEnabled(Component& owner, Fn fn) { return list_.add(owner, std::move(fn)); }

    void emit(const Args&... args) { list_.raise(args...); }
    std::size_t count() const { return list_.count(); }
    void clear() { list_.clear(); }

private:
    EventList<const Args&...> list_;
};

}  // namespace qb
