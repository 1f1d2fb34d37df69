#pragma once
// Text on a canvas: a text in a font, size, style and colour, placed in its rectangle by one of
// nine alignment anchors, wrapped or not, with best fit (the largest size from minSize to
// maxSize at which the text fits). Its generator holds the current layout: line count, each line's first
// character in UTF-16 units, the size used. The layout is refreshed on demand whenever the
// text, a setting or the rectangle changed, also while the label is disabled, so a label that
// is never drawn still reports its wrapped lines.
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextGenerator.h"

namespace qb {

class TextGraphic : public Graphic {
public:
    // UTF-8.
    const std::string& text() const { return text_; }
    void setText(std::string t);

    // When no font is set, the App's default font (FontLibrary) is used.
    const FontPtr& font() const { return font_; }
    void setFont(FontPtr f);
    FontPtr effectiveFont() const;
    int fontSize() const { return fontSize_; }
    void setFontSize(int s);
    FontStyle fontStyle() const { return fontStyle_; }
    void setFontStyle(FontStyle s);
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s);

    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor a);
    HorizontalWrap horizontalOverflow() const { return horizontal_; }
    void setHorizontalOverflow(HorizontalWrap w);
    VerticalWrap verticalOverflow() const { return vertical_; }
    void setVerticalOverflow(VerticalWrap w);

    bool bestFit() const { return bestFit_; }
    void setBestFit(bool on);
    int minSize() const { return minSize_; }
    void setMinSize(int s);
    int maxSize() const { return maxSize_; }
    void setMaxSize(int s);

    // Markup: <color=#rrggbb[aa]> or <color=name>, <b>, <i>, <size=n>, each closed by </...>.
    bool richText() const { return richText_; }
    void setRichText(bool on);

    // The settings this label lays out with, for a rectangle of the given size.
    TextSettings generationSettings(Vec2 extents) const;
    // The current layout of the current text in the current rectangle (refreshed when stale).
    const TextGenerator& generator() const;
    // The font size the current layout used (best fit's choice, else the font size).
    int fontSizeUsed() const { return generator().fontSizeUsed(); }
    // Width and height the text wants on one line per paragraph (no wrapping).
    Vec2 preferredSize() const;
    // Height the text wants when wrapped at a width (its own wrapping setting applies).
    float preferredHeight(float width) const;
    // Drops the cached layout (the next read lays out again).
    void markDirty() const { dirty_ = true; }

protected:
    TextGraphic() = default;
    TextGraphic(const TextGraphic& o);

private:
    std::string text_;
    FontPtr font_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrap horizontal_ = HorizontalWrap::Wrap;
    VerticalWrap vertical_ = VerticalWrap::Truncate;
    bool bestFit_ = false;
    int minSize_ = 10;
    int maxSize_ = 40;
    bool richText_ = true;

    mutable std::unique_ptr<TextGenerator> generator_;
    mutable bool dirty_ = true;
    mutable Vec2 laidOutFor_{-1, -1};
    mutable const Font* laidOutFont_ = nullptr;
    mutable float laidOutScale_ = 0;
    mutable Vec2 laidOutPivot_{};
};

}  // namespace qb
