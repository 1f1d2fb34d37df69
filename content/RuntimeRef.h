#pragma once
// A reference that a record holds at run time only (a loaded picture, an audio clip). Its JSON form
// is always null and reading leaves it empty, whatever the text holds.
#include <memory>
#include <utility>

#include "platform/json/JsonRecord.h"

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
    // The document is a template parameter: this header builds without its definition.
    template <class J> static void write(J& out, const RuntimeRef<T>&) { out = nullptr; }
    template <class J> static bool read(const J&, RuntimeRef<T>&, ReadContext&) { return true; }
};
}  // namespace qb::json
