#pragma once
// One object of each type, made on first use and owned until the registry goes: the per-App
// services of an App and the shared services of a Simulation. A type is made with (Owner&) when
// it has such a constructor, else with (). They are destroyed in the reverse order of their
// making, so one made later may use those it found at its making until its own end.
//
// Errors: none of its own; a constructor that throws leaves nothing registered.
//
// Found by type name once per registry and type; after that by a number each type draws on its
// first use in the process, as many frames ask for services many times.
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qb {

namespace detail {
inline std::atomic<std::size_t> nextTypeSlot{0};
template <class T> std::size_t typeSlot() {
    static const std::size_t slot = nextTypeSlot.fetch_add(1, std::memory_order_relaxed);
    return slot;
}
}  // namespace detail

template <class Owner> class TypeRegistry {
public:
    explicit TypeRegistry(Owner& owner) : owner_(owner) {}
    ~TypeRegistry() { clear(); }
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    template <class T> T& get() {
        const std::size_t slot = detail::typeSlot<T>();
        if (slot < bySlot_.size() && bySlot_[slot] && !clearing_) return *static_cast<T*>(bySlot_[slot]);
        const auto key = std::type_index(typeid(T));
        auto it = objects_.find(key);
        if (it == objects_.end()) {
            std::unique_ptr<T> made;
            if constexpr (std::is_constructible_v<T, Owner&>) made = std::make_unique<T>(owner_);
            else made = std::make_unique<T>();
            Ptr p(made.release(), [](void* o) { delete static_cast<T*>(o); });
            order_.push_back(key);
            it = objects_.emplace(key, std::move(p)).first;
        }
        if (!clearing_) {
            if (slot >= bySlot_.size()) bySlot_.resize(slot + 1, nullptr);
            bySlot_[slot] = it->second.get();
        }
        return *static_cast<T*>(it->second.get());
    }
    template <class T> bool has() const { return objects_.count(std::type_index(typeid(T))) > 0; }

    // Destroys every object, the newest first.
    void clear() {
        // Destructors that ask for services meanwhile find them by name: none finds a dead one.
        clearing_ = true;
        bySlot_.clear();
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) objects_.erase(*it);
        order_.clear();
        clearing_ = false;
    }

private:
    using Ptr = std::unique_ptr<void, void (*)(void*)>;
    Owner& owner_;
    std::unordered_map<std::type_index, Ptr> objects_;
    std::vector<std::type_index> order_;
    std::vector<void*> bySlot_;  // by detail::typeSlot; null where not looked up yet
    bool clearing_ = false;
};

}  // namespace qb
