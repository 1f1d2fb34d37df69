/*
 * Keeps finished results in a map from kind and input to shared read-only bytes. One mutex guards
 * the map and the byte count together; keys are built before it is taken, so copying a large input
 * holds up no other thread.
 */
#include "platform/runtime/SharedBytes.h"

namespace qb {

SharedBytes& SharedBytes::process() {
    static SharedBytes shared;
    return shared;
}

std::string SharedBytes::keyOf(std::string_view kind, std::string_view input) {
    // The kind's length first: no kind and input can spell another pair's key.
    std::string key = std::to_string(kind.size());
    // Kind "ab" with input "c" gives "2:abc", kind "a" with input "bc" gives "1:abc".
    key += ':';
    key += kind;
    key += input;
    return key;
}

SharedBytes::Bytes SharedBytes::find(std::string_view kind, std::string_view input) const {
    const std::string key = keyOf(kind, input);
    std::lock_guard lock(mutex_);
    auto it = results_.find(key);
    return it == results_.end() ? nullptr : it->second;
}

void SharedBytes::keep(std::string_view kind, std::string_view input, Bytes result) {
    if (!result) return;
    std::string key = keyOf(kind, input);
    const std::size_t cost = key.size() + result->size();
    std::lock_guard lock(mutex_);
    // Testing cost against the limit first keeps limit_ - cost from wrapping below zero.
    if (cost > limit_ || used_ > limit_ - cost || results_.contains(key)) return;
    used_ += cost;
    results_.emplace(std::move(key), std::move(result));
}

std::size_t SharedBytes::bytesKept() const {
    std::lock_guard lock(mutex_);
    return used_;
}

void SharedBytes::clear() {
    std::lock_guard lock(mutex_);
    results_.clear();
    used_ = 0;
}

}  // namespace qb
