#pragma once
// A font for tests: every character advances by advanceRatio x size (a line break by 0), the
// ascent and descent are fixed fractions of the size, and every visible character draws as a
// solid box, so layouts come out in round numbers and drawn text is easy to find in a picture.
#include <map>
#include <memory>
#include <tuple>

#include "platform/ui/Font.h"

namespace qb {

class FixedAdvanceFont : public Font {
public:
    explicit FixedAdvanceFont(float advanceRatio = 0.5f, float ascentRatio = 0.8f, float descentRatio = 0.2f);
    static std::shared_ptr<FixedAdvanceFont> make(float advanceRatio = 0.5f) {
        return std::make_shared<FixedAdvanceFont>(advanceRatio);
    }

    float advance(char32_t c, int size, FontStyle style) const override;
    float ascent(int size) const override { return ascent_ * static_cast<float>(size); }
    float descent(int size) const override { return descent_ * static_cast<float>(size); }
    bool hasGlyph(char32_t) const override { return true; }
    const GlyphBitmap* glyph(char32_t c, int size, FontStyle style) const override;

private:
    float advance_, ascent_, descent_;
    mutable std::map<int, GlyphBitmap> boxes_;
};

}  // namespace qb
