#pragma once
// Static events, one list per App. A class declares
//     static inline qb::StaticEvent<struct LangChangedTag, std::string> onLangChanged;
// and code adds handlers (tied to a component: cut when it is disabled or destroyed) and raises
// it on the current App. Handlers may be removed while the event is raised; handlers added
// while it is raised are first called by the next raise.
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/App.h"

namespace qb {

template <class... Args>
class EventList {
public:
    using Fn = std::function<void(Args...)>;

    EventList() = default;
    // A copy (a cloned component's event) starts with no handlers: they belong to the original.
    EventList(const EventList&) {}
    EventList& operator=(const EventList&) = delete;
    ~EventList() { clear(); }

    Connection add(Fn fn) { return insert(nullptr, std::move(fn)); }
    // Cut when the owner is disabled or destroyed (the rule for static events).
    Connection add(Component& owner, Fn fn) {
        Connection c = insert(&owner, std::move(fn));
        owner.tieToEnabled(c);
        return c;
    }
    // Cut only when the owner is destroyed.
    Connection addForLife(Component& owner, Fn fn) {
        Connection c = insert(&owner, std::move(fn));
        owner.tieToLife(c);
        return c;
    }

    void raise(Args... args) {
        ++depth_;
        // Entries live in a deque: appending during the loop keeps the references valid, and
        // nothing is erased before the outermost raise ends.
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Entry& e = entries_[i];
            if (!*e.alive) continue;
            // An owner on its way out (destroyed at the end of the frame) hears nothing more.
            if (e.owner && !*e.ownerLife) continue;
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
        const Component* owner;
        std::shared_ptr<const bool> ownerLife;
        Fn fn;
    };
    Connection insert(const Component* owner, Fn fn) {
        auto alive = std::make_shared<bool>(static_cast<bool>(fn));
        // Ended entries are swept by raises; a list that only gains handlers sweeps now and
        // then so that it does not grow without bound.
        if (depth_ == 0 && ++addsSinceSweep_ > entries_.size() / 2 + 8) sweep();
        entries_.push_back({alive, owner, owner ? owner->lifeToken() : nullptr, std::move(fn)});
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

template <class Tag, class... Args>
class StaticEvent {
public:
    using List = EventList<Args...>;
    struct Holder {
        List list;
    };

    static List& in(App& app) { return app.service<Holder>().list; }
    Connection add(Component& owner, typename List::Fn fn) const { return in(owner.app()).add(owner, std::move(fn)); }
    Connection add(typename List::Fn fn) const { return in(*App::current()).add(std::move(fn)); }
    void raise(Args... args) const { in(*App::current()).raise(args...); }
    std::size_t count() const { return in(*App::current()).count(); }
};

}  // namespace qb
