/*
 * Holds a label's text settings and lays them out lazily. Setters only mark the layout dirty;
 * generator() compares the current rectangle, pivot, font and canvas scale with those of the last
 * layout and populates again if anything differs. The preferred-size queries use a temporary
 * generator instead, so measuring leaves the cached layout untouched.
 */
#include "platform/ui/TextGraphic.h"

#include "platform/runtime/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/RectTransform.h"

namespace qb {

// The generator and the laid-out values are left at their defaults, so a copy starts dirty and
// builds its own layout. A new setting must be added to this list by hand, or copies lose it.
TextGraphic::TextGraphic(const TextGraphic& o)
    : Graphic(o),
      text_(o.text_),
      font_(o.font_),
      fontSize_(o.fontSize_),
      fontStyle_(o.fontStyle_),
      lineSpacing_(o.lineSpacing_),
      alignment_(o.alignment_),
      horizontal_(o.horizontal_),
      vertical_(o.vertical_),
      bestFit_(o.bestFit_),
      minSize_(o.minSize_),
      maxSize_(o.maxSize_),
      richText_(o.richText_) {}

// An equal value leaves the layout alone, and with it the layoutId() that marks things made from
// its glyphs as current.
#define QB_SET(field, value) \
    do {                     \
        if (field != value) { \
            field = value;   \
            dirty_ = true;   \
        }                    \
    } while (0)

void TextGraphic::setText(std::string t) {
    if (text_ != t) {
        text_ = std::move(t);
        dirty_ = true;
    }
}
void TextGraphic::setFont(FontPtr f) {
    font_ = std::move(f);
    dirty_ = true;
}
void TextGraphic::setFontSize(int s) { QB_SET(fontSize_, s); }
void TextGraphic::setFontStyle(FontStyle s) { QB_SET(fontStyle_, s); }
void TextGraphic::setLineSpacing(float s) { QB_SET(lineSpacing_, s); }
void TextGraphic::setAlignment(TextAnchor a) { QB_SET(alignment_, a); }
void TextGraphic::setHorizontalOverflow(HorizontalWrap w) { QB_SET(horizontal_, w); }
void TextGraphic::setVerticalOverflow(VerticalWrap w) { QB_SET(vertical_, w); }
void TextGraphic::setBestFit(bool on) { QB_SET(bestFit_, on); }
void TextGraphic::setMinSize(int s) { QB_SET(minSize_, s); }
void TextGraphic::setMaxSize(int s) { QB_SET(maxSize_, s); }
void TextGraphic::setRichText(bool on) { QB_SET(richText_, on); }

#undef QB_SET

FontPtr TextGraphic::effectiveFont() const {
    if (font_) return font_;
    return app().service<FontLibrary>().defaultFont();
}

TextSettings TextGraphic::generationSettings(Vec2 extents) const {
    TextSettings s;
    s.font = effectiveFont();
    s.fontSize = fontSize_;
    s.fontStyle = fontStyle_;
    s.lineSpacing = lineSpacing_;
    s.richText = richText_;
    s.color = color();
    s.alignment = alignment_;
    s.horizontalOverflow = horizontal_;
    s.verticalOverflow = vertical_;
    s.bestFit = bestFit_;
    s.minSize = minSize_;
    s.maxSize = maxSize_;
    s.extents = extents;
    if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    // Measures in UI units; generator() puts the canvas scale in its place.
    s.scaleFactor = 1;
    return s;
}

const TextGenerator& TextGraphic::generator() const {
    if (!generator_) generator_ = std::make_unique<TextGenerator>();
    RectTransform* rt = rectTransform();
    Vec2 ext = rt ? rt->rect().size() : Vec2{};
    Canvas* c = canvas();
    float scale = c ? c->scaleFactor() : 1.0f;
    FontPtr f = effectiveFont();
    Vec2 pivot = rt ? rt->pivot() : Vec2{0.5f, 0.5f};
    // These inputs can change without a setter of this class being called, so they are compared on
    // every read. The returned reference stays the same object, but a later stale read replaces
    // its lines and glyphs.
    if (dirty_ || !(ext == laidOutFor_) || f.get() != laidOutFont_ || scale != laidOutScale_ || !(pivot == laidOutPivot_)) {
        TextSettings s = generationSettings(ext);
        s.scaleFactor = scale;
        generator_->populate(text_, s);
        dirty_ = false;
        laidOutFor_ = ext;
        laidOutFont_ = f.get();
        laidOutScale_ = scale;
        laidOutPivot_ = pivot;
    }
    return *generator_;
}

Vec2 TextGraphic::preferredSize() const {
    // Large but finite, because populate() rejects infinite extents. Best fit is turned off below,
    // as it would grow the text towards maxSize in so much room.
    TextSettings s = generationSettings({1e6f, 1e6f});
    s.horizontalOverflow = HorizontalWrap::Overflow;
    s.verticalOverflow = VerticalWrap::Overflow;
    s.bestFit = false;
    TextGenerator g;
    g.populate(text_, s);
    return g.size();
}

float TextGraphic::preferredHeight(float width) const {
    // With horizontal overflow the width has no effect on the result; a width that is not finite
    // makes populate() fail and gives 0.
    TextSettings s = generationSettings({width, 1e6f});
    s.verticalOverflow = VerticalWrap::Overflow;
    s.bestFit = false;
    TextGenerator g;
    g.populate(text_, s);
    return g.size().y;
}

}  // namespace qb
