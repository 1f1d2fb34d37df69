#pragma once
// A push stream: every emission calls the subscribers synchronously, in the order they
// subscribed. A subscriber may end any subscription (its own included), subscribe more or emit
// again while it is called; subscriptions made during an emission are first called by the next.
// A subscription tied to a component is no longer called once that component or its object is
// marked for destruction, and ends for good when the component is destroyed.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "platform/runtime/Component.h"
#include "platform/runtime/Connection.h"
#include "platform/runtime/SceneObject.h"

namespace qb {

template <class... Args>
class Stream {
public:
    using Fn = std::function<void(const Args&...)>;

    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() { clear(); }

    Connection subscribe(Fn fn) { return add(nullptr, std::move(fn)); }
    // Ends when the owner is destroyed.
    Connection subscribe(Component& owner, Fn fn) {
        Connection c = add(&owner, std::move(fn));
        owner.tieToLife(c);
        return c;
    }
    // Ends when the owner is disabled or destroyed.
    Connection subscribeWhileEnabled(Component& owner, Fn fn) {
        Connection c = add(&owner, std::move(fn));
        owner.tieToEnabled(c);
        return c;
    }

    void emit(const Args&... args) {
        ++depth_;
        // Entries live in a deque: appending during the loop keeps the references valid, and
        // nothing is erased before the outermost emission ends.
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Entry& e = entries_[i];
            if (!*e.alive) continue;
            if (e.owner && (e.owner->destroyed() || e.owner->object().destroyed())) continue;
            e.fn(args...);
        }
        if (--depth_ == 0) sweep();
    }

    std::size_t count() const {
        std::size_t n = 0;
        for (auto& e : entries_) n += *e.alive ? 1 : 0;
        return n;
    }

    void clear() {
        for (auto& e : entries_) *e.alive = false;
        if (depth_ == 0) entries_.clear();
    }

private:
    struct Entry {
        std::shared_ptr<bool> alive;
        Component* owner;
        Fn fn;
    };

    Connection add(Component* owner, Fn fn) {
        auto alive = std::make_shared<bool>(bool(fn));
        // Ended entries are swept by emissions; a stream that only gains subscribers sweeps
        // now and then so that it does not grow without bound.
        if (depth_ == 0 && ++addsSinceSweep_ > entries_.size() / 2 + 8) sweep();
        entries_.push_back({alive, owner, std::move(fn)});
        return Connection(alive);
    }
    void sweep() {
        addsSinceSweep_ = 0;
        std::erase_if(entries_, [](const Entry& e) { return !*e.alive; });
    }

    std::deque<Entry> entries_;
    int depth_ = 0;
    std::size_t addsSinceSweep_ = 0;
};

}  // namespace qb
