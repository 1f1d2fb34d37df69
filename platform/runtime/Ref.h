#pragma once
// A weak reference to a scene object or component, for references kept across frames: it reads
// null from the moment its target is being destroyed (the target's life token goes false then),
// so a stored reference never reaches freed memory nor an object on its way out.
//
//   qb::Ref<Button> ok_;          // in a component
//   ok_ = button;                 // from a reference or a pointer (null: empty)
//   if (auto* b = ok_.get()) b->setInteractable(true);
//   Button* p = ok_;              // reads as a plain pointer where one is wanted (null when dead)
//
// Errors: none. Reading an empty or dead Ref gives null; `operator*` on one is the caller's fault
// (check first). Main thread only, like its targets.
#include <memory>

namespace qb {

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T& target) : ptr_(&target), life_(target.lifeToken()) {}
    Ref(T* target) {
        if (target) *this = Ref(*target);
    }

    // The target while it lives, else null.
    T* get() const { return life_ && *life_ ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    // A stored reference can stand where a plain pointer is taken for the moment of a call.
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    void reset() { *this = Ref(); }

    // Whether this refers to that target (a dead Ref refers to nothing).
    bool is(const T* target) const { return target && get() == target; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<const bool> life_;
};

}  // namespace qb
