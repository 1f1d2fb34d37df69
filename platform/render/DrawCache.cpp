/*
 * Keeps composed pictures in a list ordered by use, with a hash index from key to list node. A
 * caller tries find() or peek(), and on a miss asks keep() for a blank picture to fill. The list,
 * the index and bytes_ must change together. List nodes do not move, so a returned pointer holds
 * until its picture is evicted or cleared.
 */
#include "platform/render/DrawCache.h"

#include <cmath>
#include <cstring>

namespace qb {

namespace {

// Seen-once keys remembered before the set starts again.
constexpr std::size_t kSeenLimit = 4096;

struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    template <class T> void add(const T& v) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
    }
    // Equal floats hash alike: -0 as 0.
    void add(float v) {
        if (v == 0) v = 0;
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        add(b);
    }
    void add(const Rect& r) {
        add(r.x);
        add(r.y);
        add(r.width);
        add(r.height);
    }
};

// Keys with NaNs never equal themselves, so they are not kept.
bool finite(const ElementKey& k) {
    const float v[] = {k.scaleX, k.scaleY, k.phaseX, k.phaseY, k.r.x, k.r.y, k.r.width, k.r.height, k.src.x, k.src.y,
                       k.src.width, k.src.height, k.border.left, k.border.bottom, k.border.right, k.border.top,
                       k.unitsPerTexel, k.color.r, k.color.g, k.color.b, k.color.a, k.radius};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

// Equal keys must hash alike, so hash only fields that operator== compares.
std::size_t ElementKeyHash::operator()(const ElementKey& k) const {
    Hasher h;
    h.add(static_cast<std::uint8_t>(k.kind));
    h.add(k.content);
    h.add(k.scaleX);
    h.add(k.scaleY);
    h.add(k.phaseX);
    h.add(k.phaseY);
    h.add(k.r);
    h.add(k.src);
    h.add(k.border.left);
    h.add(k.border.bottom);
    h.add(k.border.right);
    h.add(k.border.top);
    h.add(k.unitsPerTexel);
    h.add(k.color.r);
    h.add(k.color.g);
    h.add(k.color.b);
    h.add(k.color.a);
    h.add(k.radius);
    return static_cast<std::size_t>(h.h);
}

const DrawCache::Picture* DrawCache::find(const ElementKey& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // Relinks the node without copying it, so the iterator in index_ stays valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    ++hits_;
    return &it->second->picture;
}

const DrawCache::Picture* DrawCache::peek(const ElementKey& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &it->second->picture;
}

DrawCache::Picture* DrawCache::keep(const ElementKey& key, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // At the default cap a quarter is 8 MiB, so 2048 x 1024 at 4 bytes a pixel just fits. The
    // limit also keeps cap_ - bytes below from wrapping.
    if (bytes > cap_ / 4 || !finite(key) || index_.count(key)) return nullptr;
    std::size_t h = ElementKeyHash{}(key);
    // A first ask finds no hash to erase, records it and returns null; the second erases it and
    // goes on. After an eviction the key again needs two asks.
    if (seen_.erase(h) == 0) {
        if (seen_.size() >= kSeenLimit) seen_.clear();
        seen_.insert(h);
        return nullptr;
    }
    evictTo(cap_ - bytes);
    lru_.push_front(Entry{key, Picture{width, height, std::vector<std::uint8_t>(bytes, 0)}});
    index_.emplace(key, lru_.begin());
    bytes_ += bytes;
    return &lru_.front().picture;
}

void DrawCache::setByteCap(std::size_t bytes) {
    cap_ = bytes;
    evictTo(cap_);
}

void DrawCache::evictTo(std::size_t bytes) {
    while (bytes_ > bytes && !lru_.empty()) {
        const Entry& last = lru_.back();
        bytes_ -= last.picture.pixels.size();
        // The reference points into the node, so its key is used before pop_back destroys it.
        index_.erase(last.key);
        lru_.pop_back();
    }
}

// The cap and the hit count are left as they are.
void DrawCache::clear() {
    lru_.clear();
    index_.clear();
    seen_.clear();
    bytes_ = 0;
}

}  // namespace qb
