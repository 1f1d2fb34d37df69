/*
 * Turns a text into lines and placed glyphs. populate() parses the markup into items, has an
 * Engine lay them out in pixels at one font size, or at several when best fit searches for a size,
 * then converts the chosen layout to UI units around the pivot. Engine::run() breaks the lines
 * first and measures them afterwards, because wrapping moves characters that already had a
 * position. caretPosition() reads only the lines and glyphs the last populate() left behind.
 */
#include "platform/ui/TextGenerator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "platform/ui/RichMarkup.h"
#include "platform/ui/Utf.h"

namespace qb {

namespace {

constexpr float kSlack = 0.01f;  // pixels; keeps exact fits from breaking on rounding

// U+3000 is the ideographic space and U+00A0 the no-break space; both hang at a line's end and
// open a wrap point just like the plain space.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000 || c == 0x00A0; }

// Ranges are half open and adjoin: a line begins at the item where the one before ended, and a
// line break belongs to the line it ends.
struct LaidLine {
    std::size_t begin = 0, end = 0;  // item range
    float width = 0;                 // pixels, trailing spaces excluded
    int maxPx = 0;                   // largest pixel size on the line
};

struct Layout {
    std::vector<LaidLine> lines;
    std::vector<float> x;  // pen x of each item within its line, pixels
    float height = 0;      // pixels
    float widest = 0;
    bool brokeInsideWord = false;
};

// Keeps references to the items and settings, so both must outlive it. The const methods update a
// one-entry metrics cache, so one Engine must not be shared between threads.
class Engine {
public:
    Engine(const std::vector<MarkupItem>& items, const TextSettings& s) : items_(items), s_(s) {}

    // Rounds to whole pixels, at least 1: size 14 at scale 1.5 gives 21.
    int px(int uiSize) const {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(uiSize) * s_.scaleFactor)));
    }
    // A size from the markup replaces the base size, so best fit's trial sizes leave such runs
    // unchanged.
    int itemPx(const MarkupItem& it, int baseSize) const { return px(it.size > 0 ? it.size : baseSize); }
    FontStyle itemStyle(const MarkupItem& it) const { return combine(s_.fontStyle, it.bold, it.italic); }

    // The font's table at a size and style; runs of one size and style ask the font's map once.
    const GlyphMetrics& metrics(int px, FontStyle style) const {
        // The font must keep earlier tables in place: run() still uses its reference after
        // relayout() has asked for other sizes.
        if (!last_ || px != lastPx_ || style != lastStyle_) {
            last_ = &s_.font->metrics(px, style);
            lastPx_ = px;
            lastStyle_ = style;
        }
        return *last_;
    }

    Layout run(int baseSize) const {
        Layout out;
        out.x.assign(items_.size(), 0);
        const Font& f = *s_.font;
        // An infinite width keeps the wrap loop below from ever starting; only line breaks then
        // end lines.
        float maxW = s_.horizontalOverflow == HorizontalWrap::Wrap ? s_.extents.x * s_.scaleFactor
                                                                   : std::numeric_limits<float>::infinity();
        std::size_t lineStart = 0;
        float pen = 0;
        char32_t prev = 0;
        std::ptrdiff_t breakAt = -1;  // item where the next line starts when this one wraps
        // Set by a space and turned into breakAt by the next item that is not one, so a wrapped
        // line starts at the word and not at the spaces before it.
        bool pendingSpace = false;

        auto endLine = [&](std::size_t end) {
            out.lines.push_back({lineStart, end, 0, 0});
        };
        // Pen positions of items [from, to) laid out as a fresh line.
        auto relayout = [&](std::size_t from, std::size_t to) {
            float p = 0;
            char32_t pv = 0;
            for (std::size_t k = from; k < to; ++k) {
                const MarkupItem& it = items_[k];
                out.x[k] = p;
                if (it.hidden) continue;
                int sz = itemPx(it, baseSize);
                const GlyphMetrics& m = metrics(sz, itemStyle(it));
                if (pv) p += m.kerning(pv, it.cp);
                out.x[k] = p;
                p += m.advance(it.cp);
                pv = it.cp;
            }
            pen = p;
            prev = pv;
        };

        for (std::size_t i = 0; i < items_.size(); ++i) {
            const MarkupItem& it = items_[i];
            if (it.hidden) {
                out.x[i] = pen;
                // Hidden items have no width, but one that stands between a space and a word
                // becomes the break point, so it moves down with the word.
                if (pendingSpace) {
                    breakAt = static_cast<std::ptrdiff_t>(i);
                    pendingSpace = false;
                }
                continue;
            }
            if (it.cp == U'\n') {
                out.x[i] = pen;
                endLine(i + 1);
                lineStart = i + 1;
                pen = 0;
                prev = 0;
                breakAt = -1;
                pendingSpace = false;
                continue;
            }
            int sz = itemPx(it, baseSize);
            FontStyle st = itemStyle(it);
            const GlyphMetrics& m = metrics(sz, st);
            float adv = m.advance(it.cp);
            float kern = prev ? m.kerning(prev, it.cp) : 0;
            if (isSpace(it.cp)) {  // spaces hang at the end of their line and never wrap it
                out.x[i] = pen + kern;
                pen += kern + adv;
                prev = it.cp;
                pendingSpace = true;
                continue;
            }
            if (pendingSpace) {
                breakAt = static_cast<std::ptrdiff_t>(i);
                pendingSpace = false;
            }
            // With width 50 and glyphs 10 wide, "aaa bbb" overflows at the second b (50 + 10). The
            // line ends at item 4, the first b is laid out again at 0, and the second lands at 10.
            // A second pass handles a word still too long after moving. The pen > 0 test gives
            // each line at least one character, so the loop ends even at width 0.
            while (pen + kern + adv > maxW + kSlack && pen > 0) {
                if (breakAt > static_cast<std::ptrdiff_t>(lineStart)) {
                    // Wrap before the current word; its earlier characters move down.
                    endLine(static_cast<std::size_t>(breakAt));
                    lineStart = static_cast<std::size_t>(breakAt);
                    breakAt = -1;
                    relayout(lineStart, i);
                } else {
                    // A word longer than the line breaks before this character.
                    endLine(i);
                    lineStart = i;
                    breakAt = -1;
                    pen = 0;
                    prev = 0;
                    out.brokeInsideWord = true;
                }
                // The break changed what stands before this character: the first on a line has no
                // kerning.
                kern = prev ? m.kerning(prev, it.cp) : 0;
            }
            out.x[i] = pen + kern;
            pen += kern + adv;
            prev = it.cp;
        }
        // Runs even with nothing left, so an empty text has one line and "a\n" has two, [0, 2) and
        // the empty [2, 2).
        endLine(items_.size());

        // Widths without trailing spaces and line breaks, and the line heights.
        for (std::size_t li = 0; li < out.lines.size(); ++li) {
            LaidLine& ln = out.lines[li];
            int maxPx = 0;
            float right = 0;
            for (std::size_t k = ln.begin; k < ln.end; ++k) {
                const MarkupItem& it = items_[k];
                if (it.hidden || it.cp == U'\n') continue;
                int sz = itemPx(it, baseSize);
                maxPx = std::max(maxPx, sz);
                // The last character that is not a space sets the width, so trailing spaces drop
                // out while inner ones count through x.
                if (!isSpace(it.cp) && it.cp != U'\r') right = out.x[k] + metrics(sz, itemStyle(it)).advance(it.cp);
            }
            // A line without measurable characters still needs a height, so it takes the base
            // size.
            ln.maxPx = maxPx ? maxPx : px(baseSize);
            ln.width = right;
            out.widest = std::max(out.widest, right);
            float h = f.lineHeight(ln.maxPx);
            // Spacing applies to every line but the last: three lines of 20 at spacing 1.5 make 30
            // + 30 + 20 = 80. populate() steps down by the same rule, and the two must agree for
            // alignment to hold.
            out.height += li + 1 < out.lines.size() ? h * s_.lineSpacing : h;
        }
        return out;
    }

    // A size that splits a word is refused, since a smaller one may keep it whole. Width counts
    // even with wrapping off, so best fit then shrinks the text to its longest line.
    bool fits(const Layout& l) const {
        float w = s_.extents.x * s_.scaleFactor + kSlack;
        float h = s_.extents.y * s_.scaleFactor + kSlack;
        if (l.brokeInsideWord) return false;
        if (l.widest > w) return false;
        return l.height <= h;
    }

    // Markup can add bold or italic to the base style but cannot take either away.
    static FontStyle combine(FontStyle base, bool bold, bool italic) {
        bool b = bold || base == FontStyle::Bold || base == FontStyle::BoldItalic;
        bool i = italic || base == FontStyle::Italic || base == FontStyle::BoldItalic;
        return b && i ? FontStyle::BoldItalic : b ? FontStyle::Bold : i ? FontStyle::Italic : FontStyle::Normal;
    }

private:
    const std::vector<MarkupItem>& items_;
    const TextSettings& s_;
    mutable const GlyphMetrics* last_ = nullptr;
    mutable int lastPx_ = 0;
    mutable FontStyle lastStyle_ = FontStyle::Normal;
};

}  // namespace

bool TextGenerator::populate(std::string_view text, const TextSettings& settings) {
    static std::atomic<std::uint64_t> layouts{0};
    // Taken before the early return, so a failed layout gets a new number too. Counting starts at
    // 1, which leaves 0 for a generator that was never populated.
    layoutId_ = ++layouts;
    settings_ = settings;
    lines_.clear();
    glyphs_.clear();
    size_ = {};
    fits_ = false;
    characterCount_ = utf::utf16Length(text);
    fontSizeUsed_ = settings.fontSize;
    bool badExtents = !std::isfinite(settings.extents.x) || !std::isfinite(settings.extents.y) ||
                      !std::isfinite(settings.scaleFactor) || settings.scaleFactor <= 0;
    if (!settings.font || badExtents) {
        // Callers find one line at index 0 even after a failure.
        lines_.push_back({0, 0, 0, 0});
        return false;
    }
    settings_.scaleFactor = settings.scaleFactor;

    std::vector<MarkupItem> items = parseMarkup(text, settings.richText);
    Engine engine(items, settings_);

    int size = std::max(1, settings.fontSize);
    Layout layout;
    if (settings.bestFit) {
        // Swapped limits collapse to one size: min 40 and max 10 give lo = hi = 10.
        int lo = std::max(1, std::min(settings.minSize, settings.maxSize));
        int hi = std::max(lo, settings.maxSize);
        // The largest size in range that fits; the smallest when none does.
        int best = lo;
        Layout bestLayout = engine.run(lo);
        bool anyFits = engine.fits(bestLayout);
        if (anyFits) {
            // Binary search, relying on smaller sizes fitting whenever a larger one does. With
            // range 10 to 40 and 22 the largest fit, it tries 25, 17, 21, 23 and 22. The layout of
            // the best size is kept, so it need not be run again.
            int a = lo + 1, b = hi;
            while (a <= b) {
                int mid = a + (b - a) / 2;
                Layout l = engine.run(mid);
                if (engine.fits(l)) {
                    best = mid;
                    bestLayout = std::move(l);
                    a = mid + 1;
                } else {
                    b = mid - 1;
                }
            }
        }
        size = best;
        layout = std::move(bestLayout);
        // When no size fits, the layout at lo is still placed and populate() returns true; only
        // fits_ tells the difference.
        fits_ = anyFits;
    } else {
        layout = engine.run(size);
        fits_ = engine.fits(layout);
    }
    fontSizeUsed_ = size;

    // Place the lines in the rectangle (UI units, origin at the pivot, y up).
    const float k = settings_.scaleFactor;
    const Font& f = *settings.font;
    Vec2 ext = settings.extents;
    float x0 = -settings.pivot.x * ext.x;
    float y0 = -settings.pivot.y * ext.y;
    float blockH = layout.height / k;
    // Relies on TextAnchor listing three columns per row: MiddleRight is 5, so row 1 and column 2.
    // Reordering the enum would break this.
    int row = static_cast<int>(settings.alignment) / 3;
    int col = static_cast<int>(settings.alignment) % 3;
    // For a bottom edge at -50, height 100 and a block of 40, the top is 50 for upper, 20 for
    // middle and -10 for lower.
    float blockTop = row == 0 ? y0 + ext.y : row == 1 ? y0 + ext.y * 0.5f + blockH * 0.5f : y0 + blockH;
    float rectBottom = y0;

    float top = blockTop;
    for (std::size_t li = 0; li < layout.lines.size(); ++li) {
        const LaidLine& ln = layout.lines[li];
        float lh = f.lineHeight(ln.maxPx) / k;
        float lw = ln.width / k;
        float lx = col == 0 ? x0 : col == 1 ? x0 + (ext.x - lw) * 0.5f : x0 + ext.x - lw;
        float baseline = top - f.ascent(ln.maxPx) / k;
        // A truncated line is hidden whole, never in part; the first stays visible even in a
        // rectangle too low for it.
        bool shown = settings.verticalOverflow == VerticalWrap::Overflow || top - lh >= rectBottom - kSlack || li == 0;
        LineInfo info;
        // A line past the last item, as after a final line break, starts at the text's end.
        info.startCharIdx = ln.begin < items.size() ? items[ln.begin].u16 : characterCount_;
        info.top = top;
        info.height = lh;
        info.width = lw;
        info.left = lx;
        info.baseline = baseline;
        lines_.push_back(info);
        for (std::size_t i = ln.begin; i < ln.end; ++i) {
            const MarkupItem& it = items[i];
            if (it.hidden || it.cp == U'\n') continue;
            PlacedGlyph g;
            g.codepoint = it.cp;
            g.size = engine.itemPx(it, size);
            g.style = Engine::combine(settings.fontStyle, it.bold, it.italic);
            g.pen = {lx + layout.x[i] / k, baseline};
            g.advance = engine.metrics(g.size, g.style).advance(it.cp) / k;
            g.charIdx = it.u16;
            g.hasColor = it.hasColor;
            g.color = it.color;
            g.visible = shown;
            glyphs_.push_back(g);
        }
        top -= lh * (li + 1 < layout.lines.size() ? settings.lineSpacing : 1.0f);
    }
    size_ = {layout.widest / k, blockH};
    return true;
}

Vec2 TextGenerator::caretPosition(int u16Index) const {
    // After the last glyph before the index on the index's line, else at that line's start.
    const LineInfo* line = lines_.empty() ? nullptr : &lines_.front();
    // The last line starting at or before the index wins, so an index past the end uses the last
    // line and a negative one the first.
    for (const auto& ln : lines_)
        if (ln.startCharIdx <= u16Index) line = &ln;
    if (!line) return {};
    const PlacedGlyph* before = nullptr;
    // Exact comparison works because the pen's y and the line's baseline were set from the same
    // value.
    for (const auto& g : glyphs_)
        if (g.charIdx >= line->startCharIdx && g.charIdx < u16Index && g.pen.y == line->baseline) before = &g;
    if (before) return {before->pen.x + before->advance, line->baseline};
    return {line->left, line->baseline};
}

}  // namespace qb
