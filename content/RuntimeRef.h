#pragma once
// A reference that a record holds at run time only (a loaded picture, an audio clip). Its JSON form
// is always null and reading leaves it empty, whatever the text holds.
#include <memory>
#include <utility>

#include "platform/json/Json.h"

template <class T>
struct RuntimeRef {
    std::shared_ptr<T> ref;

    RuntimeRef() = default;
    explicit RuntimeRef(std::shared_ptr<T> r) : ref(std::move(r)) {}
    T* get() const { return ref.get(); }
    explicit operator bool() const { return ref != nullptr; }
    bool operator==(const RuntimeRef&) const = default;
};

namespace qb::json {
template <class T>
struct Codec<RuntimeRef<T>> {
    static constexpr bool readsNull = true;
    static void write(Json& out, const RuntimeRef<T>&) { out = nullptr; }
    static bool read(const Json&, RuntimeRef<T>&, ReadContext&) { return true; }
};
}  // namespace qb::json
