#pragma once
// Fonts: glyph advances and line metrics for layout, glyph pictures for drawing.
// A TrueType font is a chain of faces (Latin and Cyrillic, then Arabic, ...): each character
// takes the first face that has it. A fixed-advance font gives every character the same advance
// (a fraction of the size) for tests that need exact numbers.
//
// Layout reads advances and kerning through metrics(size, style): a table per size and style
// that asks the font once per character and once per pair, so a repeated layout does not go
// back to the font files. The font's answers never change, so the table never goes stale.
// Fonts are used from one thread (the tables, like the fonts' own caches, are not locked).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qb {

enum class FontStyle { Normal, Bold, Italic, BoldItalic };

// One glyph's picture: 8-bit coverage, rows top to bottom.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0;  // from the pen position to the bitmap's left edge
    int top = 0;   // from the baseline up to the bitmap's top row
    std::vector<std::uint8_t> coverage;
};

class Font;

// Advances and kerning of one font at one pixel size and style, each asked of the font once.
class GlyphMetrics {
public:
    GlyphMetrics(const Font& font, int size, FontStyle style) : font_(font), size_(size), style_(style) {}
    float advance(char32_t c) const;
    float kerning(char32_t a, char32_t b) const;

private:
    static constexpr std::size_t kPage = 256;
    struct Page {
        std::array<float, kPage> advance;
        std::array<bool, kPage> known{};
    };
    const Font& font_;
    int size_;
    FontStyle style_;
    mutable std::vector<std::unique_ptr<Page>> pages_;  // by code point / kPage, made when first used
    mutable std::unordered_map<std::uint64_t, float> kerning_;
};

class Font {
public:
    virtual ~Font() = default;
    const std::string& name() const { return name_; }

    // Horizontal advance of a code point at a pixel size, in pixels.
    virtual float advance(char32_t c, int size, FontStyle style) const = 0;
    // Kerning between two code points (0 when the font has none).
    virtual float kerning(char32_t, char32_t, int, FontStyle) const { return 0; }
    virtual float ascent(int size) const = 0;   // above the baseline, positive
    virtual float descent(int size) const = 0;  // below the baseline, positive
    virtual float lineHeight(int size) const { return ascent(size) + descent(size); }
    virtual bool hasGlyph(char32_t c) const = 0;
    // The glyph's picture (null when the font draws nothing for it); cached by the font.
    virtual const GlyphBitmap* glyph(char32_t c, int size, FontStyle style) const = 0;
    // False when kerning() is 0 for every pair, so layout can skip asking.
    virtual bool hasKerning() const { return false; }

    // The cached advances and kerning at a pixel size and style; the reference stays valid
    // while the font lives.
    const GlyphMetrics& metrics(int size, FontStyle style) const;

protected:
    explicit Font(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
    mutable std::unordered_map<std::uint64_t, std::unique_ptr<GlyphMetrics>> metrics_;
};

using FontPtr = std::shared_ptr<const Font>;

}  // namespace qb
