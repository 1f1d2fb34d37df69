#pragma once
// Immutable results made from a whole input (a catalogue's text parsed, a stored picture's bytes
// decoded), made once per process and shared read-only by every App and thread in it. The Apps
// of one simulation read the same catalogue and the same pictures; each would otherwise spend
// the same work on the same bytes.
//
// Keyed by the whole input, compared byte for byte: a changed input is a new key, so a file that
// changed is read again, whatever the hashes say. Bounded: once the limit is reached, new results
// are not kept and the caller uses its own (as without the cache). Safe from any thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qb {

template <class V>
class ProcessCache {
public:
    using Ptr = std::shared_ptr<const V>;

    explicit ProcessCache(std::size_t limitBytes) : limit_(limitBytes) {}
    ProcessCache(const ProcessCache&) = delete;
    ProcessCache& operator=(const ProcessCache&) = delete;

    // What was kept for key, or null.
    Ptr find(std::string_view key) const {
        std::lock_guard lock(mutex_);
        auto it = results_.find(key);
        return it == results_.end() ? nullptr : it->second;
    }

    // Keeps value for key unless a value is kept there already or the key and valueBytes would
    // pass the limit. Returns what stands for key afterwards: the value kept first, else value.
    Ptr keep(std::string_view key, Ptr value, std::size_t valueBytes) {
        if (!value) return value;
        std::lock_guard lock(mutex_);
        if (auto it = results_.find(key); it != results_.end()) return it->second;
        const std::size_t cost = key.size() + valueBytes;
        if (cost > limit_ || used_ > limit_ - cost) return value;
        used_ += cost;
        results_.emplace(std::string(key), value);
        return value;
    }

    std::size_t bytesKept() const {
        std::lock_guard lock(mutex_);
        return used_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return results_.size();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        results_.clear();
        used_ = 0;
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Ptr, Hash, std::equal_to<>> results_;
    std::size_t used_ = 0;
    std::size_t limit_;
};

}  // namespace qb
