#pragma once
// A list that several records hold at once: copying a record that has one (or `User.UpdateData`)
// shares the list, so a row added through one holder shows in every holder. Its JSON form is the
// plain array; reading makes a new list (null keeps the one the constructor made).
#include <memory>
#include <vector>

#include "platform/json/JsonRecord.h"

template <class T>
using SharedList = std::shared_ptr<std::vector<T>>;

template <class T>
SharedList<T> makeSharedList() {
    return std::make_shared<std::vector<T>>();
}

// The document is a template parameter: this header builds without its definition.
namespace qb::json {
template <class T>
struct Codec<std::shared_ptr<std::vector<T>>> {
    template <class J> static void write(J& out, const std::shared_ptr<std::vector<T>>& v) {
        if (v) qb::json::write(out, *v);
        else out = J::array();
    }
    template <class J> static bool read(const J& in, std::shared_ptr<std::vector<T>>& out, ReadContext& cx) {
        auto list = std::make_shared<std::vector<T>>();
        if (!Codec<std::vector<T>>::read(in, *list, cx)) return false;
        out = std::move(list);
        return true;
    }
};
}  // namespace qb::json
