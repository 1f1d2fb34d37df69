/*
 * Fills the per-size, per-style tables lazily: Font::metrics finds or makes a table, which then
 * calls back into the font for each value it lacks.
 */
#include "platform/ui/Font.h"

namespace qb {

float GlyphMetrics::advance(char32_t c) const {
    // Values past the last Unicode code point bypass the table; otherwise a stray one would grow
    // pages_ without bound.
    if (c > 0x10FFFF) return font_.advance(c, size_, style_);
    const std::size_t page = c / kPage, slot = c % kPage;
    if (page >= pages_.size()) pages_.resize(page + 1);
    auto& p = pages_[page];
    if (!p) p = std::make_unique<Page>();
    if (!p->known[slot]) {
        p->advance[slot] = font_.advance(c, size_, style_);
        p->known[slot] = true;
    }
    return p->advance[slot];
}

float GlyphMetrics::kerning(char32_t a, char32_t b) const {
    if (!font_.hasKerning()) return 0;
    // The first character takes the high half, so (a, b) and (b, a) stay separate pairs.
    const std::uint64_t k = (static_cast<std::uint64_t>(a) << 32) | b;
    if (auto it = kerning_.find(k); it != kerning_.end()) return it->second;
    const float v = font_.kerning(a, b, size_, style_);
    kerning_.emplace(k, v);
    return v;
}

const GlyphMetrics& Font::metrics(int size, FontStyle style) const {
    const std::uint64_t k = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(size)) << 8) |
                            static_cast<std::uint64_t>(style);
    auto& m = metrics_[k];
    if (!m) m = std::make_unique<GlyphMetrics>(*this, size, style);
    return *m;
}

}  // namespace qb
