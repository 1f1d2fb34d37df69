#pragma once
// Immutable results made from a whole input (a catalogue's text parsed, a stored picture's bytes
// decoded), made once per process and shared read-only by every App and thread in it. The Apps
// of one simulation read the same catalogue and the same pictures; each would otherwise spend
// the same work on the same bytes.
//
// Keyed by the whole input, compared byte for byte: a changed input is a new key, so a file that
// changed is read again, whatever the hashes say. Bounded: once the limit is reached, new results
// are not kept and the caller uses its own (as without the cache). Safe from any thread.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qb {

template <class V>
class ProcessCache {
public:
    using Ptr = std::shared_ptr<const V>;

    explicit ProcessCache(std::size_t limitBytes) : limit_(limitBytes) {}
    ProcessCache(const ProcessCache&) = delete;
    ProcessCache& operator=(const ProcessCache&) = delete;

    // What was kept for key, or null. The key is hashed and compared outside the lock: keys are
    // whole files, and every App of a simulation asks for the same ones at about the same time.
    Ptr find(std::string_view key) const { return find(key, std::hash<std::string_view>{}(key)); }

    // What was kept for key, else what make() gives (a pair of the value and its bytes), kept
    // when it is not null. Apps stepped side by side ask for the same key in the same frame:
    // while one thread makes a value, the others that ask for a key of the same hash wait for
    // it instead of making it too. A value not made (null, or make() threw) lets the next one
    // waiting make its own.
    template <class Make> Ptr findOrMake(std::string_view key, Make&& make) {
        const std::size_t hash = std::hash<std::string_view>{}(key);
        if (auto found = find(key, hash)) return found;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                auto [from, to] = results_.equal_range(hash);
                for (auto it = from; it != to; ++it)
                    if (it->second->key == key) return it->second->value;
                if (std::find(making_.begin(), making_.end(), hash) == making_.end()) break;
                made_.wait(lock);
            }
            making_.push_back(hash);
        }
        struct Made {
            ProcessCache& cache;
            std::size_t hash;
            ~Made() {
                {
                    std::lock_guard lock(cache.mutex_);
                    cache.making_.erase(std::find(cache.making_.begin(), cache.making_.end(), hash));
                }
                cache.made_.notify_all();
            }
        } made{*this, hash};
        auto [value, bytes] = make();
        return keep(key, std::move(value), bytes);
    }

    // Keeps value for key unless a value is kept there already or the key and valueBytes would
    // pass the limit. Returns what stands for key afterwards: the value kept first, else value.
    Ptr keep(std::string_view key, Ptr value, std::size_t valueBytes) {
        if (!value) return value;
        const std::size_t hash = std::hash<std::string_view>{}(key);
        std::lock_guard lock(mutex_);
        auto [from, to] = results_.equal_range(hash);
        for (auto it = from; it != to; ++it)
            if (it->second->key == key) return it->second->value;
        const std::size_t cost = key.size() + valueBytes;
        if (cost > limit_ || used_ > limit_ - cost) return value;
        used_ += cost;
        results_.emplace(hash, std::make_shared<const Entry>(Entry{std::string(key), value}));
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
    struct Entry {
        std::string key;
        Ptr value;
    };
    struct Same {  // the hash is the key's hash already
        std::size_t operator()(std::size_t h) const { return h; }
    };

    Ptr find(std::string_view key, std::size_t hash) const {
        for (const auto& e : candidates(hash))
            if (e->key == key) return e->value;
        return nullptr;
    }

    // The entries whose key has this hash (almost always one or none), held outside the lock.
    std::vector<std::shared_ptr<const Entry>> candidates(std::size_t hash) const {
        std::vector<std::shared_ptr<const Entry>> out;
        std::lock_guard lock(mutex_);
        auto [from, to] = results_.equal_range(hash);
        for (auto it = from; it != to; ++it) out.push_back(it->second);
        return out;
    }

    mutable std::mutex mutex_;
    std::condition_variable made_;
    std::vector<std::size_t> making_;  // hashes of the keys whose values are being made
    std::unordered_multimap<std::size_t, std::shared_ptr<const Entry>, Same> results_;
    std::size_t used_ = 0;
    std::size_t limit_;
};

}  // namespace qb
