#pragma once
// Static events, one list per App. A class declares
//     static inline qb::StaticEvent<struct LangChangedTag, std::string> onLangChanged;
// and code adds handlers (tied to a component: cut when it is disabled or destroyed) and raises
// it on the current App. Handlers may be removed while the event is raised; handlers added
// while it is raised are first called by the next raise.
#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/App.h"

namespace qb {

template <class... Args>
class EventList {
public:
    using Fn = std::function<void(Args...)>;

    Connection add(Fn fn) {
        auto alive = std::make_shared<bool>(true);
        entries_.push_back({alive, std::move(fn)});
        return Connection(alive);
    }
    Connection add(Component& owner, Fn fn) {
        Connection c = add(std::move(fn));
        owner.tieToEnabled(c);
        return c;
    }
    void raise(Args... args) {
        ++depth_;
        std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!*entries_[i].alive) continue;
            Fn fn = entries_[i].fn;  // the handler may remove itself while it runs
            fn(args...);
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
        if (depth_ == 0) sweep();
    }

private:
    struct Entry {
        std::shared_ptr<bool> alive;
        Fn fn;
    };
    void sweep() { std::erase_if(entries_, [](const Entry& e) { return !*e.alive; }); }
    std::vector<Entry> entries_;
    int depth_ = 0;
};

template <class Tag, class... Args>
class StaticEvent {
public:
    using List = EventList<Args...>;
    struct Holder {
        List list;
    };

    static List& in(App& app) { return app.ext<Holder>().list; }
    Connection add(Component& owner, typename List::Fn fn) const { return in(owner.app()).add(owner, std::move(fn)); }
    Connection add(typename List::Fn fn) const { return in(*App::current()).add(std::move(fn)); }
    void raise(Args... args) const { in(*App::current()).raise(args...); }
    std::size_t count() const { return in(*App::current()).count(); }
};

}  // namespace qb
