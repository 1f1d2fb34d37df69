/*
 * Answers layout and drawing from three ratios alone, reading no font file. Glyph boxes are built
 * on first request and kept by pixel size, so characters and styles of one size share a single
 * picture.
 */
#include "platform/ui/FixedAdvanceFont.h"

#include <cmath>

namespace qb {

FixedAdvanceFont::FixedAdvanceFont(float advanceRatio, float ascentRatio, float descentRatio)
    : Font("fixed-advance"), advance_(advanceRatio), ascent_(ascentRatio), descent_(descentRatio) {}

float FixedAdvanceFont::advance(char32_t c, int size, FontStyle) const {
    if (c == U'\n' || c == U'\r') return 0;
    return advance_ * static_cast<float>(size);
}

const GlyphBitmap* FixedAdvanceFont::glyph(char32_t c, int size, FontStyle) const {
    // A tab draws nothing here yet still advances like a letter.
    if (c == U' ' || c == U'\n' || c == U'\r' || c == U'\t' || size <= 0) return nullptr;
    auto it = boxes_.find(size);
    if (it == boxes_.end()) {
        // At size 20 with the default ratios the advance is 10, so the box is 9 wide and 11 high
        // (11.2 rounded).
        GlyphBitmap g;
        // A box one pixel narrower than the advance, from the baseline to 70% of the ascent,
        // so neighbouring characters stay apart.
        g.width = std::max(1, static_cast<int>(std::floor(advance_ * static_cast<float>(size))) - 1);
        g.height = std::max(1, static_cast<int>(std::lround(ascent_ * 0.7f * static_cast<float>(size))));
        g.left = 0;
        g.top = g.height;
        g.coverage.assign(static_cast<std::size_t>(g.width * g.height), 255);
        it = boxes_.emplace(size, std::move(g)).first;
    }
    return &it->second;
}

}  // namespace qb
