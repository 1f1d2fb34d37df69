#pragma once
// A rich text label placed in the world (not on a canvas), drawn through the main camera at
// its object's position. Sizes are world units: the text's rectangle (size, centred on the
// object by the pivot) and the font size (the height of a line of text, roughly). Markup is on.
#include <memory>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextGenerator.h"

namespace qb {

class WorldLabel : public Component {
public:
    WorldLabel() = default;
    WorldLabel(const WorldLabel& o);
    std::unique_ptr<Component> cloneComponent() const override { return std::make_unique<WorldLabel>(*this); }

    const std::string& text() const { return text_; }
    void setText(std::string t);
    std::string parsedText() const;

    const FontPtr& font() const { return font_; }
    void setFont(FontPtr f) { font_ = std::move(f); dirty_ = true; }
    float fontSize() const { return fontSize_; }
    void setFontSize(float s) { fontSize_ = s; dirty_ = true; }
    FontStyle fontStyle() const { return style_; }
    void setFontStyle(FontStyle s) { style_ = s; dirty_ = true; }
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor a) { alignment_ = a; dirty_ = true; }
    bool wrapping() const { return wrapping_; }
    void setWrapping(bool on) { wrapping_ = on; dirty_ = true; }
    Vec2 size() const { return size_; }
    void setSize(Vec2 s) { size_ = s; dirty_ = true; }
    Vec2 pivot() const { return pivot_; }
    void setPivot(Vec2 p) { pivot_ = p; dirty_ = true; }

    // Layout in hundredths of a world unit (positions / 100 are local world units).
    const TextGenerator& generator(float pixelsPerUnit = 100) const;
    FontPtr effectiveFont() const;

private:
    std::string text_;
    FontPtr font_;
    float fontSize_ = 1;
    FontStyle style_ = FontStyle::Normal;
    Color color_ = Color::white();
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    bool wrapping_ = true;
    Vec2 size_{20, 5};
    Vec2 pivot_{0.5f, 0.5f};

    mutable std::unique_ptr<TextGenerator> generator_;
    mutable bool dirty_ = true;
    mutable float laidOutPpu_ = 0;
};

}  // namespace qb
