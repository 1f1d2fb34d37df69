/*
 * Checks text layout from the line breaker up to labels and font files. Most layout tests use a
 * font with fixed advances, so wrapping, best fit, alignment and carets can be worked out by hand:
 * a TextSettings goes into TextGenerator::populate, and lines, glyphs and sizes are read from the
 * generator afterwards. The label tests reach the same generator through components on a canvas.
 * The remaining tests open real font files, to check metrics, kerning, sharing between Apps and
 * the fallback, and therefore need the Noto and DejaVu fonts installed.
 */
#include <chrono>
#include <filesystem>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/runtime/App.h"
#include "platform/ui/FixedAdvanceFont.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TextGenerator.h"
#include "platform/ui/TtfFont.h"
#include "platform/ui/UiObjects.h"
#include "tests/support/TestSupport.h"

namespace qb {
namespace {

// Fixed advance: half the size per character; a line is as high as the size.
TextSettings fixedSettings(float width, float height = 1000, int size = 10) {
    TextSettings s;
    s.font = std::make_shared<FixedAdvanceFont>(0.5f);
    s.fontSize = size;
    // The default height of 1000 holds a hundred lines at size 10, so tests that pass only a width
    // are about wrapping alone.
    s.extents = {width, height};
    return s;
}

// Line starts are indexes into the source string in UTF-16 units with markup included, not counts
// of visible characters or UTF-8 bytes.
std::vector<int> starts(const TextGenerator& g) {
    std::vector<int> out;
    for (const auto& l : g.lines()) out.push_back(l.startCharIdx);
    return out;
}

TEST(TextGenerator, WrappedLineStarts) {
    struct Case {
        const char* name;
        std::string text;
        float width;  // 5 units per character
        std::vector<int> want;
    };
    // At width 30 six characters fit, so "aaa bbb" (35) breaks before index 4. At 35 it fits
    // exactly and the space after it hangs past the edge, so the next line starts at 8. In
    // "<b>aa</b> bb" the tags take 7 units and no width, which puts the second line at 10. The
    // last row guards progress: a width below one character must still consume one per line.
    const Case cases[] = {
        {"empty text: one line at 0", "", 100, {0}},
        {"fits one line", "aaa bbb", 100, {0}},
        {"the space after the last word stays on its line", "aaa bbb ccc", 30, {0, 4, 8}},
        {"an exact fit keeps the word, its space hangs", "aaa bbb ccc", 35, {0, 8}},
        {"several spaces all hang on the line", "aa   bb", 20, {0, 5}},
        {"a word longer than the line breaks inside", "abcdefghij", 20, {0, 4, 8}},
        {"a long word after a short one moves down, then breaks", "ab cdefghij", 20, {0, 3, 7}},
        {"newline starts a line", "ab\ncd", 100, {0, 3}},
        {"empty paragraphs are lines", "ab\n\ncd", 100, {0, 3, 4}},
        {"a trailing newline opens an empty last line", "ab\n", 100, {0, 3}},
        {"newline and wrapping together", "aaa bbb\nc", 20, {0, 4, 8}},
        {"Cyrillic counts one unit per letter", "Жж ЖЖ", 10, {0, 3}},
        {"characters outside the BMP count two units", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ab", 15, {0, 5}},
        {"markup takes no room but keeps its indexes", "<b>aa</b> bb", 15, {0, 10}},
        {"a line may start with a tag", "aa <b>bb</b>", 15, {0, 3}},
        {"at least one character per line", "abc", 1, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        TextGenerator g;
        ASSERT_TRUE(g.populate(c.text, fixedSettings(c.width))) << c.name;
        EXPECT_EQ(starts(g), c.want) << c.name;
        // The count is checked apart from the list, as callers may use either one.
        EXPECT_EQ(g.lineCount(), static_cast<int>(c.want.size())) << c.name;
    }
}

TEST(TextGenerator, BestFitPicksTheLargestSizeInRangeThatFits) {
    struct Case {
        const char* name;
        std::string text;
        Vec2 rect;
        int minSize, maxSize, want;
    };
    const Case cases[] = {
        // One line of 9 characters needs 4.5 s wide and s high.
        {"height limits one line", "aaaa bbbb", {100, 20}, 5, 40, 20},
        // Two lines of 4 fit at 20 (40 wide, 40 high); 21 would break a word.
        {"wrapping to two lines", "aaaa bbbb", {40, 40}, 5, 40, 20},
        {"short text reaches the maximum", "a", {500, 500}, 5, 40, 40},
        {"nothing fits: the minimum", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", {10, 10}, 6, 40, 6},
        {"a range of one size", "aaaa", {100, 100}, 12, 12, 12},
    };
    for (const auto& c : cases) {
        TextSettings s = fixedSettings(c.rect.x, c.rect.y, 14);
        // The font size of 14 passed above no longer decides anything: the result comes from the
        // range. When not even the minimum fits, as with the long word in 10 x 10, populate still
        // succeeds and reports that minimum.
        s.bestFit = true;
        s.minSize = c.minSize;
        s.maxSize = c.maxSize;
        TextGenerator g;
        ASSERT_TRUE(g.populate(c.text, s)) << c.name;
        EXPECT_EQ(g.fontSizeUsed(), c.want) << c.name;
    }
    // Without best fit the size used is the font size.
    TextGenerator g;
    // A size 17 line is higher than the 10 unit rectangle. The size is kept rather than reduced,
    // and fits() is what reports the overflow.
    g.populate("aaaa bbbb", fixedSettings(10, 10, 17));
    EXPECT_EQ(g.fontSizeUsed(), 17);
    EXPECT_FALSE(g.fits());
}

// Fixed advances, a kerning of -size/10 between 'A' and 'V', and a count of what the layout asks.
class CountingFont : public FixedAdvanceFont {
public:
    // Mutable because the metric functions that count are const.
    mutable int asked = 0;
    float advance(char32_t c, int size, FontStyle style) const override {
        ++asked;
        // Only plain Bold doubles, so a table mixed up between styles gives a visibly wrong pen
        // position.
        return FixedAdvanceFont::advance(c, size, style) * (style == FontStyle::Bold ? 2.0f : 1.0f);
    }
    float kerning(char32_t a, char32_t b, int size, FontStyle) const override {
        ++asked;
        // The pair is ordered: V followed by A gets no kerning.
        return a == U'A' && b == U'V' ? -0.1f * static_cast<float>(size) : 0.0f;
    }
    // Without this the layout would have no reason to ask for pairs, and the kerned cases would
    // measure nothing.
    bool hasKerning() const override { return true; }
};

TEST(TextGenerator, RepeatedLayoutsTakeMetricsFromTheFontsTablesAndPlaceAlike) {
    struct Case {
        const char* name;
        std::string text;
        float width;
        // In the second row the first A takes 5, the size 20 A takes 10 less a kerning of 2 and so
        // puts V at 13, and V takes 10 more to reach 23. In the bold row the kerning stays 1 while
        // advances double: 5 + 10 - 1 = 14, then 24.
        std::vector<float> penX;  // of the characters other than spaces
    };
    // Size 10: 5 units a character, 'A' then 'V' 1 closer; bold doubles the advance.
    const Case cases[] = {
        {"kerned pair", "AVA", 100, {0, 4, 9}},
        {"a larger size has its own advances and kerning", "A<size=20>AV</size>A", 100, {0, 5, 13, 23}},
        {"bold has its own advances", "A<b>AV</b>A", 100, {0, 5, 14, 24}},
        {"wrapped lines start afresh", "AV AV", 14, {0, 4, 0, 4}},
    };
    for (const Case& c : cases) {
        // One font serves both passes while each pass has a new generator, so whatever makes the
        // second pass cheaper must live in the font.
        auto font = std::make_shared<CountingFont>();
        TextSettings s = fixedSettings(c.width);
        s.font = font;
        s.alignment = TextAnchor::UpperLeft;
        // With the pivot at the top left and the text aligned there, lines begin at x = 0 and the
        // pens read as plain sums of advances.
        s.pivot = {0, 1};
        std::vector<std::vector<Vec2>> pens;
        for (int pass = 0; pass < 2; ++pass) {
            TextGenerator g;
            ASSERT_TRUE(g.populate(c.text, s)) << c.name;
            if (pass == 1) {
                EXPECT_EQ(font->asked, 0) << c.name << ": the second layout went back to the font";
            }
            // Clears what the first layout asked for, so the check in the second pass sees only
            // that pass's own calls.
            font->asked = 0;
            std::vector<Vec2> p;
            std::vector<float> xs;
            for (const auto& glyph : g.glyphs()) {
                p.push_back(glyph.pen);
                if (glyph.codepoint != U' ') xs.push_back(glyph.pen.x);
            }
            pens.push_back(p);
            EXPECT_EQ(xs, c.penX) << c.name;
        }
        // Compares whole pens, y and spaces included, which the x lists above leave out.
        EXPECT_EQ(pens[0], pens[1]) << c.name;
    }
}

TEST(TextGenerator, MetricsTablesAreKeptPerSizeAndStyle) {
    CountingFont f;
    const GlyphMetrics& normal10 = f.metrics(10, FontStyle::Normal);
    // The same address shows that the table is kept, not rebuilt. The reference is used again
    // after tables for other sizes and styles are made, so adding one must not move those already
    // handed out.
    EXPECT_EQ(&normal10, &f.metrics(10, FontStyle::Normal));
    EXPECT_FLOAT_EQ(normal10.advance(U'a'), 5);
    EXPECT_FLOAT_EQ(f.metrics(20, FontStyle::Normal).advance(U'a'), 10);
    EXPECT_FLOAT_EQ(f.metrics(10, FontStyle::Bold).advance(U'a'), 10);
    EXPECT_FLOAT_EQ(f.metrics(20, FontStyle::Normal).kerning(U'A', U'V'), -2);
    EXPECT_FLOAT_EQ(normal10.kerning(U'V', U'A'), 0);
    // Beyond Unicode the font is asked directly rather than growing a table that far.
    EXPECT_FLOAT_EQ(normal10.advance(0x7FFFFFFF), 5);
    // A line break takes no width, although this font gives other characters half the size.
    EXPECT_FLOAT_EQ(normal10.advance(U'\n'), 0);
}

TEST(TextGenerator, LayoutWithoutAFontFailsAndStillReportsOneLine) {
    TextSettings s = fixedSettings(100);
    s.font = nullptr;
    TextGenerator g;
    // The failure is reported through the return value, and the generator stays readable, with one
    // line as for empty text.
    EXPECT_FALSE(g.populate("abc", s));
    EXPECT_EQ(g.lineCount(), 1);
}

TEST(TextGenerator, AlignmentPlacesLinesInTheRectangle) {
    struct Case {
        TextAnchor a;
        float wantLeft, wantTop;  // rectangle 100 x 50 around its centre; text 4 chars = 20 wide, 10 high
    };
    // The free width is 100 - 20 = 80: none, half or all of it is added to the left edge at -50,
    // giving -50, -10 and 30. Likewise the free height of 40 lowers the top from 25 to 5 and then
    // -15.
    const Case cases[] = {
        {TextAnchor::UpperLeft, -50, 25},   {TextAnchor::UpperCenter, -10, 25}, {TextAnchor::UpperRight, 30, 25},
        {TextAnchor::MiddleLeft, -50, 5},   {TextAnchor::MiddleCenter, -10, 5}, {TextAnchor::MiddleRight, 30, 5},
        {TextAnchor::LowerLeft, -50, -15},  {TextAnchor::LowerCenter, -10, -15}, {TextAnchor::LowerRight, 30, -15},
    };
    for (const auto& c : cases) {
        TextSettings s = fixedSettings(100, 50);
        s.alignment = c.a;
        TextGenerator g;
        g.populate("abcd", s);
        // Stops here if the count is off, since the checks below index into the glyphs.
        ASSERT_EQ(g.glyphs().size(), 4u);
        EXPECT_FLOAT_EQ(g.glyphs()[0].pen.x, c.wantLeft) << static_cast<int>(c.a);
        EXPECT_FLOAT_EQ(g.lines()[0].top, c.wantTop) << static_cast<int>(c.a);
    }
}

TEST(TextGenerator, CaretPositionsFollowLinesAndCharacters) {
    TextSettings s = fixedSettings(100, 50);  // rectangle from (-50, -25); ascent 8
    TextGenerator g;
    g.populate("ab\ncd", s);
    // The caret sits on the baseline: top 25 less the ascent of 8 is 17, and one line of 10 lower
    // is 7. Index 2 is before the newline, at the end of the first line, 3 is the start of the
    // second, and 5 lies past the last character and is still valid.
    EXPECT_EQ(g.caretPosition(0), (Vec2{-50, 17}));
    EXPECT_EQ(g.caretPosition(2), (Vec2{-40, 17}));
    EXPECT_EQ(g.caretPosition(3), (Vec2{-50, 7}));
    EXPECT_EQ(g.caretPosition(5), (Vec2{-40, 7}));
    s.alignment = TextAnchor::MiddleRight;
    // Reuses the generator, whose earlier layout must be replaced. Empty text still has a line, so
    // the caret has a place at the right edge.
    g.populate("", s);
    EXPECT_EQ(g.caretPosition(0), (Vec2{50, -3}));  // middle: top 5, baseline 8 below
}

TEST(TextGenerator, MarkupColoursSizesAndStyles) {
    TextGenerator g;
    TextSettings s = fixedSettings(1000);
    ASSERT_TRUE(g.populate("a<color=#ff0000>b</color><size=20>c</size><b><i>d</i></b><x>e", s));
    // Visible characters: a b c d < x > e
    ASSERT_EQ(g.glyphs().size(), 8u);
    EXPECT_FALSE(g.glyphs()[0].hasColor);
    EXPECT_TRUE(g.glyphs()[1].hasColor);
    EXPECT_EQ(g.glyphs()[1].color, Color::rgba8(255, 0, 0));
    EXPECT_EQ(g.glyphs()[2].size, 20);
    EXPECT_EQ(g.glyphs()[3].style, FontStyle::BoldItalic);
    EXPECT_EQ(g.glyphs()[4].codepoint, U'<');  // an unknown tag is text
    // The index refers to the source string: d comes after a, b and c plus 45 units of tags.
    EXPECT_EQ(g.glyphs()[3].charIdx, 48);
    // Plain labels may switch markup off: the tags are then text.
    s.richText = false;
    g.populate("<b>x</b>", s);
    EXPECT_EQ(g.glyphs().size(), 8u);
}

struct LabelFixture : ::testing::Test {
    App app{AppOptions{.name = "labels"}};
    Canvas& canvas = createCanvas(app, "C");
    Label& label(Vec2 size) {
        RectTransform& rt = createElement(app, "L", canvas.object(), {}, size);
        auto& l = rt.object().add<Label>();
        // The font with fixed advances keeps these results independent of the font files
        // installed.
        l.setFont(app.service<FontLibrary>().fixedAdvance());
        l.setFontSize(10);
        return l;
    }
};

TEST_F(LabelFixture, GeneratorFollowsTextAndRectangleAlsoWhenDisabled) {
    Label& l = label({30, 100});
    l.setText("aaa bbb ccc");
    // Asking for the generator has to bring the layout up to date by itself, as no frame runs in
    // this test.
    EXPECT_EQ(starts(l.generator()), (std::vector<int>{0, 4, 8}));
    l.setEnabled(false);
    l.setText("aaaaaa bbb");
    // Six letters fill the 30 units exactly, and their space hangs, so the second line starts at 7
    // even though the label is disabled.
    EXPECT_EQ(starts(l.generator()), (std::vector<int>{0, 7}));
    l.get<RectTransform>()->setSizeDelta({200, 100});
    EXPECT_EQ(l.generator().lineCount(), 1);
    l.object().setActive(false);
    l.setText("a\nb");
    // An inactive object must answer as well; a size taken from a label before it is shown depends
    // on this.
    EXPECT_EQ(l.generator().lineCount(), 2);
}

TEST_F(LabelFixture, GivenTextForAGivenRectangleWithTheLabelsSettings) {
    Label& l = label({100, 20});
    l.setText("short");
    l.setBestFit(true);
    l.setMinSize(5);
    l.setMaxSize(40);
    // The label's own generation settings for another text and rectangle, at scale factor 1.
    TextGenerator g;
    // Carries over the label's font and best fit range but wraps in the 40 x 40 given here, not in
    // the label's own rectangle. Two lines of size 20 fill that height.
    TextSettings s = l.generationSettings({40, 40});
    ASSERT_TRUE(g.populate("aaaa bbbb", s));
    EXPECT_EQ(g.fontSizeUsed(), 20);
    EXPECT_EQ(l.fontSizeUsed(), 20);  // "short" in 100 x 20: the height limits it
    l.setBestFit(false);
    // Best fit does not overwrite the chosen font size, so switching it off brings 10 back.
    EXPECT_EQ(l.fontSizeUsed(), 10);
}

TEST_F(LabelFixture, RichLabelsAreNotPlainLabels) {
    RectTransform& rt = createElement(app, "R", canvas.object());
    auto& rich = rt.object().add<RichLabel>();
    rich.setText("<color=red>hi</color> there");
    EXPECT_EQ(rich.parsedText(), "hi there");
    // A search for Label must not pick up a RichLabel; code that wants either kind has to search
    // for TextGraphic.
    EXPECT_EQ(canvas.object().getInChildren<Label>(), nullptr);
    EXPECT_EQ(canvas.object().getInChildren<TextGraphic>(), &rich);
}

TEST(NotoFonts, RealGlyphAdvancesForLatinCyrillicAndArabic) {
    App app(AppOptions{.name = "fonts"});
    FontPtr f = app.service<FontLibrary>().defaultFont();
    ASSERT_NE(f->name(), "fixed-advance") << "fonts-noto-core is installed in the build image";
    EXPECT_GT(f->advance(U'W', 20, FontStyle::Normal), f->advance(U'i', 20, FontStyle::Normal));
    EXPECT_GT(f->advance(U'Ж', 20, FontStyle::Normal), 0);
    EXPECT_TRUE(f->hasGlyph(U'\u0645'));  // Arabic meem
    EXPECT_TRUE(f->hasGlyph(U'\uFEE3'));  // its initial form, as shaped text carries it
    EXPECT_GT(f->advance(U'\uFEE3', 20, FontStyle::Normal), 0);
    EXPECT_NE(f->glyph(U'A', 20, FontStyle::Bold), nullptr);
    // A space has an advance but nothing to draw, so a null glyph is a normal result and users of
    // glyph() must check for it.
    EXPECT_EQ(f->glyph(U' ', 20, FontStyle::Normal), nullptr);
    // Doubling the size about doubles a line.
    TextGenerator g;
    TextSettings s;
    s.font = f;
    s.fontSize = 20;
    // Wide enough that the text stays on one line at both sizes; a wrap would spoil the ratio.
    s.extents = {10000, 100};
    g.populate("Quiz Bingo", s);
    float w20 = g.size().x;
    s.fontSize = 40;
    g.populate("Quiz Bingo", s);
    EXPECT_NEAR(g.size().x / w20, 2.0f, 0.1f);
}

// The files are read once for the process and what they give is shared by the fonts of every
// App; a file changed on the disk is read again, and the fonts opened on it then answer from the
// new file while the ones opened before keep what they had.
TEST(NotoFonts, FontsOnTheSameFilesShareAndAChangedFileIsReadAgain) {
    namespace fs = std::filesystem;
    const fs::path noto = FontLibrary::systemFontFolder();
    test::TempDir dir;
    const fs::path file = dir.path() / "Probe-Regular.ttf";
    // Works on a copy, because the test later overwrites the file and must not touch the installed
    // font.
    fs::copy_file(noto / "NotoSans-Regular.ttf", file);
    auto open = [&](App& app) {
        // The folder has to be set before the load, which finds Probe-Regular.ttf by the family
        // name Probe.
        app.service<FontLibrary>().setFontFolder(dir.str());
        return app.service<FontLibrary>().load("Probe");
    };
    App first(AppOptions{.name = "fonts1"}), second(AppOptions{.name = "fonts2"});
    FontPtr a = open(first), b = open(second);
    ASSERT_TRUE(a && b);
    // Kept as plain numbers, to compare with after the file has been replaced.
    const float iWide = a->advance(U'i', 20, FontStyle::Normal), wWide = a->advance(U'W', 20, FontStyle::Normal);
    EXPECT_LT(iWide, wWide) << "proportional";
    EXPECT_EQ(b->advance(U'i', 20, FontStyle::Normal), iWide);
    const GlyphBitmap* ga = a->glyph(U'g', 24, FontStyle::Bold);
    const GlyphBitmap* gb = b->glyph(U'g', 24, FontStyle::Bold);
    ASSERT_TRUE(ga && gb);
    // Compares the contents of the bitmaps, so the test does not demand that both fonts return the
    // same pointer.
    EXPECT_EQ(ga->coverage, gb->coverage);
    EXPECT_EQ(std::make_tuple(ga->width, ga->height, ga->left, ga->top), std::make_tuple(gb->width, gb->height, gb->left, gb->top));

    // Another font in the same place: a monospaced one, dated later.
    const auto before = fs::last_write_time(file);
    fs::copy_file(noto / "NotoSansMono-Regular.ttf", file, fs::copy_options::overwrite_existing);
    // Two writes close together may get the same time on a coarse file system; moving it forward
    // by two seconds makes the change certain to show.
    fs::last_write_time(file, before + std::chrono::seconds(2));
    App third(AppOptions{.name = "fonts3"});
    FontPtr c = open(third);
    ASSERT_TRUE(c);
    // Equal widths for i and W can only come from the monospaced file, as the first one gave i
    // less room.
    EXPECT_EQ(c->advance(U'i', 20, FontStyle::Normal), c->advance(U'W', 20, FontStyle::Normal)) << "the new file's";
    // Both fonts opened earlier are asked again after the third has read the new file, so that
    // read must not replace the bytes they use.
    EXPECT_EQ(a->advance(U'W', 20, FontStyle::Normal), wWide) << "an open font keeps its bytes";
    EXPECT_EQ(b->advance(U'W', 20, FontStyle::Normal), wWide);
}

// Only a face whose file has a kerning table kerns: a font with none says so and layout asks it
// nothing; a face with one kerns in every style, its own files' or one made from the regular.
TEST(TtfFonts, KerningComesFromTheFacesWithAKerningTable) {
    const std::string noto = FontLibrary::systemFontFolder() + "/NotoSans-Regular.ttf";
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string dejavuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    ASSERT_TRUE(std::filesystem::exists(dejavu)) << "fonts-dejavu-core is installed in the build image";
    struct Case {
        const char* what;
        // Each entry holds one face's files, the regular first and then optionally the bold.
        // Characters are looked for along the chain in order.
        std::vector<TtfFaceFiles> chain;
        FontStyle style;
        // Speaks for the whole chain, while the next field is about one pair. They differ in the
        // last row: A and V come from the first face, which has no table, although the later face
        // makes the font as a whole kern.
        bool fontKerns;
        bool pairKerns;  // A then V
    } cases[] = {
        {"no kerning table", {{noto}}, FontStyle::Normal, false, false},
        {"a kerning table", {{dejavu}}, FontStyle::Normal, true, true},
        {"the bold file's table", {{dejavu, dejavuBold}}, FontStyle::Bold, true, true},
        {"a style made from the regular file", {{dejavu}}, FontStyle::Italic, true, true},
        {"the pair's face has none, a later one has", {{noto}, {dejavu}}, FontStyle::Normal, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = TtfFont::open("probe", c.chain);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->hasKerning(), c.fontKerns);
        const float kern = f->kerning(U'A', U'V', 40, c.style);
        // Only the sign is checked, since the exact amount belongs to the installed font file.
        if (c.pairKerns) EXPECT_LT(kern, 0);
        else EXPECT_EQ(kern, 0);
        // Layout reads pairs through the metrics table, so it must give exactly what the font
        // gives when asked directly.
        EXPECT_EQ(f->metrics(40, c.style).kerning(U'A', U'V'), kern);
    }
}

TEST(NotoFonts, MissingFontFolderFallsBackAndLogs) {
    App app(AppOptions{.name = "nofonts"});
    // Capturing starts before the font is requested, because the message is logged while the
    // fallback is chosen.
    auto& cap = app.captureLog();
    app.service<FontLibrary>().setFontFolder("/nonexistent/fonts");
    FontPtr f = app.service<FontLibrary>().defaultFont();
    // A missing folder must still yield a usable font, so callers get the fixed-advance one and
    // not null.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name(), "fixed-advance");
    EXPECT_TRUE(cap.contains("no Noto Sans font"));
}

}  // namespace
}  // namespace qb
