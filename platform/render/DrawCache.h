#pragma once
// Pictures of single elements as the rasteriser composed them alone (a scaled sprite, a
// nine-sliced panel, a rounded panel, tinted, premultiplied) at their size in pixels and their
// sub-pixel phase, kept
// between frames so that drawing one again is a blend of its rows. A key holds everything the
// picture's pixels depend on (the texture's version among them), so a changed texture, size,
// scale or phase finds no picture and a new one is composed.
//
// Memory is bounded: at most byteCap() bytes of pixels (32 MiB unless set), the least recently
// used picture out first; a picture larger than a quarter of the cap is never kept, and a
// picture is kept only once its key is asked for a second time, so that an element moving by
// fractions of a pixel every frame does not churn the cache. Nothing here fails: a picture that
// is not kept is composed again by the caller.
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/runtime/Math.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"

namespace qb {

// What a composed element's pixels depend on. Fields that a kind does not use stay default.
struct ElementKey {
    enum class Kind : std::uint8_t { Texture, Sliced, Rounded } kind = Kind::Texture;
    std::uint64_t content = 0;  // the texture's version (unique in the process)
    float scaleX = 1, scaleY = 1;  // pixels per local unit (negative: mirrored)
    float phaseX = 0, phaseY = 0;  // the placement's fraction of a pixel
    Rect r, src;
    SpriteBorder border;
    float unitsPerTexel = 0;
    Color color;  // the colour or tint, which is in the picture
    float radius = 0;
    bool operator==(const ElementKey&) const = default;
};

struct ElementKeyHash {
    std::size_t operator()(const ElementKey& k) const;
};

class DrawCache {
public:
    static constexpr std::size_t kDefaultByteCap = 32u << 20;

    // RGBA rows, top to bottom, as the rasteriser composed them.
    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint8_t> pixels;
    };

    explicit DrawCache(std::size_t byteCap = kDefaultByteCap) : cap_(byteCap) {}

    // The picture kept for key (now the most recently used), or null.
    const Picture* find(const ElementKey& key);
    // The same without touching the order of use: safe from several threads at once while
    // nothing changes the cache.
    const Picture* peek(const ElementKey& key) const;
    // A transparent width x height picture kept for key from now on, for the caller to compose
    // into; null when it is not to be kept (too big, or the key's first time).
    Picture* keep(const ElementKey& key, int width, int height);

    std::size_t byteCap() const { return cap_; }
    // Evicts down to the new cap at once.
    void setByteCap(std::size_t bytes);
    std::size_t bytes() const { return bytes_; }
    std::size_t size() const { return lru_.size(); }
    std::uint64_t hits() const { return hits_; }
    void clear();

private:
    struct Entry {
        ElementKey key;
        Picture picture;
    };
    void evictTo(std::size_t bytes);

    std::size_t cap_;
    std::size_t bytes_ = 0;
    std::uint64_t hits_ = 0;
    std::list<Entry> lru_;  // most recently used first
    std::unordered_map<ElementKey, std::list<Entry>::iterator, ElementKeyHash> index_;
    std::unordered_set<std::size_t> seen_;  // hashes of keys asked for once and not kept
};

}  // namespace qb
