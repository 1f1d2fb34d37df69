#pragma once
// Lays a text out in a rectangle: wrapping, alignment, best fit, rich-text markup. Reports the
// lines (first character of each, in UTF-16 units of the text as given, markup included) and the
// placed glyphs a renderer draws. Text is drawn in the order given: already-shaped right-to-left
// text arrives in visual order and is laid out left to right as it stands.
//
// Lines cut off by a truncating rectangle are still reported (their glyphs are marked hidden),
// so callers that walk the lines never lose text.
//
// Wrapping: a line breaks after the last space that still fits; the spaces after a line's last
// word belong to that line (the next line starts at the next word). A word longer than the line
// breaks inside, at the last character that fits (at least one character per line). "\n" ends a
// line; the next starts after it. An empty text has one line starting at 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Math.h"
#include "platform/ui/Font.h"

namespace qb {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrap { Wrap, Overflow };
enum class VerticalWrap { Truncate, Overflow };

struct TextSettings {
    FontPtr font;
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    bool richText = true;
    Color color = Color::white();
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrap horizontalOverflow = HorizontalWrap::Wrap;
    VerticalWrap verticalOverflow = VerticalWrap::Truncate;
    bool bestFit = false;
    int minSize = 10;
    int maxSize = 40;
    Vec2 extents{};            // the rectangle's size, UI units
    Vec2 pivot{0.5f, 0.5f};    // where the rectangle's origin is, normalised
    float scaleFactor = 1;     // canvas pixels per UI unit; glyphs are measured at size * scale
};

struct LineInfo {
    int startCharIdx = 0;  // UTF-16 index of the line's first character
    float top = 0;         // y of the line's top, relative to the rectangle's origin (y up)
    float height = 0;
    float width = 0;       // advance of the visible characters
    float left = 0;        // x where the line starts (after alignment)
    float baseline = 0;    // y of the line's baseline
};

// One placed character: code point, pen position (baseline, UI units relative to the
// rectangle's origin), size, style and colour from the markup.
struct PlacedGlyph {
    char32_t codepoint = 0;
    Vec2 pen{};
    float advance = 0;
    int size = 14;  // pixel size (font size * scale factor)
    FontStyle style = FontStyle::Normal;
    bool hasColor = false;         // a colour from markup; else the label's colour
    Color color = Color::white();  // markup colour (its alpha is multiplied by the label's)
    int charIdx = 0;               // UTF-16 index in the source text
    bool visible = true;           // false on lines cut off by a truncating rectangle
};

class TextGenerator {
public:
    // Lays text out with settings. False when it cannot (no font; best fit with no size at
    // which the text fits counts as a fit at minSize, as drawing then clips). The previous
    // layout is replaced either way.
    bool populate(std::string_view text, const TextSettings& settings);

    int lineCount() const { return static_cast<int>(lines_.size()); }
    const std::vector<LineInfo>& lines() const { return lines_; }
    const std::vector<PlacedGlyph>& glyphs() const { return glyphs_; }
    int characterCount() const { return characterCount_; }  // UTF-16 units, markup included
    int fontSizeUsed() const { return fontSizeUsed_; }      // in UI units (not scaled)
    Vec2 size() const { return size_; }                     // extent of the laid-out text
    bool fits() const { return fits_; }
    // Where a caret before the character at a UTF-16 index stands (baseline, UI units).
    Vec2 caretPosition(int u16Index) const;
    const TextSettings& settings() const { return settings_; }
    // A number of this layout, unique in the process and new at every populate: what is made
    // from the glyphs can be kept while it stays the same.
    std::uint64_t layoutId() const { return layoutId_; }

private:
    std::vector<LineInfo> lines_;
    std::vector<PlacedGlyph> glyphs_;
    int characterCount_ = 0;
    int fontSizeUsed_ = 0;
    Vec2 size_{};
    bool fits_ = true;
    TextSettings settings_;
    std::uint64_t layoutId_ = 0;
};

}  // namespace qb
