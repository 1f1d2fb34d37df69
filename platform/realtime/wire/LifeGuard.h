#pragma once
// Tells a call on the stack that the object it runs on was destroyed by something it called (a
// handler that drops its client): the object's guard, in its destructor, marks every scope of it
// still open. Unlike a shared flag it costs no allocation, no atomic count and no touch of
// memory outside the object and the stack, so a service that raises nothing pays nothing for it.
//
// A scope must be left in the order it was entered (it lives on the stack) and on the thread of
// its object. Nothing here fails.

namespace qb::wire {

class LifeGuard {
public:
    class Scope {
    public:
// The guard keeps the address of a scope on the stack only while the scope is open: its
// destructor takes it back, or the guard is gone by then.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        explicit Scope(LifeGuard& guard) : guard_(&guard), outer_(guard.top_) { guard.top_ = this; }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        ~Scope() {
            if (!gone_) guard_->top_ = outer_;
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // The object is gone: touch none of it.
        bool gone() const { return gone_; }

    private:
        friend class LifeGuard;
        LifeGuard* guard_;
        Scope* outer_;
        bool gone_ = false;
    };

    LifeGuard() = default;
    LifeGuard(const LifeGuard&) = delete;
    LifeGuard& operator=(const LifeGuard&) = delete;
    ~LifeGuard() {
        for (Scope* s = top_; s; s = s->outer_) s->gone_ = true;
    }

private:
    Scope* top_ = nullptr;
};

}  // namespace qb::wire
