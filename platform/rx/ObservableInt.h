#pragma once
// An integer whose changes others watch. set() notifies every watcher synchronously, in the
// order they started watching, when the value actually changes; setting the same value again
// notifies nobody.
#include <functional>

#include "platform/rx/Stream.h"

namespace qb {

class ObservableInt {
public:
    explicit ObservableInt(int initial = 0) : value_(initial) {}
    ObservableInt(const ObservableInt&) = delete;
    ObservableInt& operator=(const ObservableInt&) = delete;

    int value() const { return value_; }
    void set(int v) {
        if (v == value_) return;
        value_ = v;
        changes_.emit(value_);
    }
    void add(int delta) { set(value_ + delta); }

    Connection watch(std::function<void(const int&)> fn) { return changes_.subscribe(std::move(fn)); }
    Connection watch(Component& owner, std::function<void(const int&)> fn) {
        return changes_.subscribe(owner, std::move(fn));
    }
    std::size_t watcherCount() const { return changes_.count(); }

private:
    int value_;
    Stream<int> changes_;
};

}  // namespace qb
