/*
 * Lays out a world-space label on demand: setText only marks the layout stale, and generator
 * rebuilds it at the next request, in hundredths of a world unit.
 */
#include "platform/ui/WorldLabel.h"

#include <cmath>

#include "platform/runtime/App.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/RichMarkup.h"

namespace qb {

// The generator is left out, being a unique_ptr that cannot be copied; the copy starts dirty and
// builds its own layout on first use.
WorldLabel::WorldLabel(const WorldLabel& o)
    : Component(o),
      text_(o.text_),
      font_(o.font_),
      fontSize_(o.fontSize_),
      style_(o.style_),
      color_(o.color_),
      alignment_(o.alignment_),
      wrapping_(o.wrapping_),
      size_(o.size_),
      pivot_(o.pivot_) {}

void WorldLabel::setText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    dirty_ = true;
}

std::string WorldLabel::parsedText() const { return stripMarkup(text_); }

FontPtr WorldLabel::effectiveFont() const { return font_ ? font_ : app().service<FontLibrary>().defaultFont(); }

const TextGenerator& WorldLabel::generator(float pixelsPerUnit) const {
    if (!generator_) generator_ = std::make_unique<TextGenerator>();
    // A different pixelsPerUnit also forces a new layout, so callers alternating between two
    // values lay the text out every time.
    if (dirty_ || pixelsPerUnit != laidOutPpu_) {
        TextSettings s;
        s.font = effectiveFont();
        s.fontSize = std::max(1, static_cast<int>(std::lround(fontSize_ * 100)));
        s.fontStyle = style_;
        s.richText = true;
        s.color = color_;
        s.alignment = alignment_;
        s.horizontalOverflow = wrapping_ ? HorizontalWrap::Wrap : HorizontalWrap::Overflow;
        s.verticalOverflow = VerticalWrap::Overflow;
        s.extents = size_ * 100;
        s.pivot = pivot_;
        // 250 pixels per unit gives a factor of 2.5; zero or less falls back to 1.
        s.scaleFactor = pixelsPerUnit > 0 ? pixelsPerUnit / 100 : 1;
        generator_->populate(text_, s);
        dirty_ = false;
        laidOutPpu_ = pixelsPerUnit;
    }
    return *generator_;
}

}  // namespace qb
