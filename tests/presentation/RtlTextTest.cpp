// Shaping by code points, the line reversal at the generator's line starts, and the fixers that
// carry it (auto-updating copies, in-place fixers of placeholders, rich labels and world labels).
#include <gtest/gtest.h>

#include "content/UpdateAPIManager.h"
#include "platform/text/ArabicShaper.h"
#include "platform/text/Text.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/WorldLabel.h"
#include "presentation/ArabicAutoUpdateText.h"
#include "presentation/ArabicTextManualUpdate.h"
#include "presentation/ArabicTextManualUpdateRichText.h"
#include "presentation/RtlText.h"
#include "tests/presentation/PresentationFixture.h"

namespace {

// Decodes UTF-8 so the shaping tests can compare code points one by one. A sequence length of zero
// ends the loop, because the index would otherwise never move on; whatever was decoded up to there
// is returned, and the empty string gives an empty result.
std::u32string cps(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = 0;
        std::size_t n = qb::text::utf8SequenceAt(s, i, &cp);
        if (!n) break;
        out.push_back(cp);
        i += n;
    }
    return out;
}

TEST(ArabicShaping, CodePointsInVisualOrder) {
    struct Case {
        const char* name;
        // The input is logical text in UTF-8, the expected result code points in visual order. In
        // the two-word case the result starts with the letters of the second word and ends with
        // those of the first, since position 0 is the left edge of the drawn line.
        std::string in;
        bool tashkeel, hindu;
        std::u32string want;
    };
    const Case cases[] = {
        // seen initial, lam-alef final ligature, meem isolated; visual order is right to left
        {"salam joins and turns", "سلام", false, false, U"\uFEE1\uFEFC\uFEB3"},
        {"two words swap places", "باب دار", false, false, U"\uFEAD\uFE8D\uFEA9 \uFE8F\uFE8E\uFE91"},
        {"Latin passes unchanged", "Hello, world", false, false, U"Hello, world"},
        {"digits pass unchanged", "2026 12", false, false, U"2026 12"},
        {"empty stays empty", "", false, false, U""},
        {"Latin run in Arabic keeps its order", "باب ABC", false, false, U"ABC \uFE8F\uFE8E\uFE91"},
        {"vowel marks dropped without tashkeel", "بَاب", false, false, U"\uFE8F\uFE8E\uFE91"},
        {"vowel marks kept with tashkeel", "بَ", true, false, U"\uFE76\uFE8F"},
        {"Eastern digits on request", "12", false, true, U"\u0661\u0662"},
        {"paragraphs shaped one by one", "باب\nab", false, false, U"\uFE8F\uFE8E\uFE91\nab"},
    };
    // The case name goes out with a failure because the compared strings are hard to tell apart in
    // a terminal.
    for (const auto& c : cases) EXPECT_EQ(cps(qb::text::shapeArabic(c.in, c.tashkeel, c.hindu)), c.want) << c.name;
}

TEST(ArabicShaping, BrokenBytesNeverCrash) {
    // The literal is split after the byte because a hex escape takes every hex digit that follows,
    // and "b" is one. The lone byte must come out as a single U+FFFD, with both neighbours kept.
    EXPECT_EQ(cps(qb::text::shapeArabic("a\xFF" "b")), U"a\uFFFDb");
    // 0xD8 opens a two-byte sequence whose second byte is not there. The expected three bytes are
    // U+FFFD in UTF-8.
    EXPECT_EQ(qb::text::shapeArabic(std::string("\xD8", 1)), "\xEF\xBF\xBD");
}

// The input is already in visual order, so the wrap has to be found on the words in reading order
// and each line then turned back. For "W4 W3 W2 W1" at 30 units, reading order breaks after W2,
// which gives the lines "W2 W1" and "W4 W3". Wrapping the shaped text as it stands would put the
// last words on the first line.
TEST(LineReversal, WordsTurnPerWrappedLine) {
    // Abstract words of two letters (W1 to W4 and V1, V2), in the visual order shaping gives.
    const std::string W1 = "بب", W2 = "تت", W3 = "ثث", W4 = "نن", V1 = "سس", V2 = "شش";
    struct Case {
        const char* name;
        std::string shaped;
        float width;
        std::string want;
    };
    const Case cases[] = {
        // 5 units a character: "W1 W2 " fits 30 units, "W1 W2 W3" does not
        {"wraps after two words", W4 + " " + W3 + " " + W2 + " " + W1, 30, W2 + " " + W1 + "\n" + W4 + " " + W3},
        {"one line comes out as shaped, trimmed", " " + W2 + " " + W1 + " ", 1000, W2 + " " + W1},
        {"CR LF equals LF", W2 + " " + W1 + "\r\n" + V2 + " " + V1, 1000, W2 + " " + W1 + "\n" + V2 + " " + V1},
        {"paragraphs keep their order, no trailing newline", W2 + " " + W1 + "\n" + V2 + " " + V1 + "\n", 1000,
         W2 + " " + W1 + "\n" + V2 + " " + V1},
        {"empty paragraph kept inside", W1 + "\n\n" + V1, 1000, W1 + "\n\n" + V1},
        {"empty text", "", 1000, ""},
        {"a Latin paragraph keeps its words on a narrow label", "aa bb cc dd", 30, "aa bb cc dd"},
        {"digits keep their order", "10 20 30 40", 30, "10 20 30 40"},
    };
    for (const auto& c : cases) {
        // A new Ui for each case keeps the width and text of one label from reaching the next.
        rtltest::Ui ui;
        auto& l = ui.label("L", nullptr, c.width);
        rtl::ReverseLinesInto(l, c.shaped);
        EXPECT_EQ(l.text(), c.want) << c.name;
    }
}

// The result must be the same for a disabled label, because the fixers in this suite also lay out
// text for labels that are switched off.
TEST(LineReversal, ArabicLabelOfTwoLinesAndADisabledLabel) {
    for (bool disabled : {false, true}) {
        rtltest::Ui ui;
        // three letters and a space a word: two words fit 35 units
        auto& l = ui.label("L", nullptr, 35);
        l.setEnabled(!disabled);
        // FixInto takes logical text and shapes it itself, while ReverseLinesInto above expects
        // text that is already shaped.
        rtl::FixInto(l, "باب دار سور نهر", false, false);
        const auto s = [](const char* w) { return qb::text::shapeArabic(w); };
        // The words can be shaped one at a time here because letters do not join across a space.
        // Within each line the later word stands first, but the line holding the first two words
        // stays on top.
        EXPECT_EQ(l.text(), s("دار") + " " + s("باب") + "\n" + s("نهر") + " " + s("سور")) << disabled;
    }
}

TEST(LineReversal, WorldLabelLinesToo) {
    rtltest::Ui ui;
    auto& o = ui.app.createObject("World");
    auto& w = o.add<qb::WorldLabel>();
    w.setFont(ui.font);
    w.setFontSize(0.1f);
    // With size 0.1 and an advance of half the size, a character takes 0.05 units. Two words with
    // their space are 5 characters or 0.25 units and fit in 0.3; three words are 8 characters or
    // 0.4 units and do not.
    w.setSize({0.3f, 5});
    rtl::ReverseLinesInto(w, "نن ثث تت بب");
    EXPECT_EQ(w.text(), "تت بب\nنن ثث");
}

// A source label with its display copy under it, as the controller makes them.
struct AutoPair {
    rtltest::Ui ui;
    qb::Label& source = ui.label("Src");
    qb::Label& copy = ui.label("Src_ArabicTranslator", &source.object());
    ArabicAutoUpdateText* fixer = nullptr;
    int fixes = 0;
    // Kept apart from construction so that a test can set the language and both texts before the
    // fixer exists. The copy has to be assigned before the next step, when the fixer starts to
    // run.
    void attach() {
        fixer = &source.object().add<ArabicAutoUpdateText>();
        fixer->visibleText = copy;
    }
};

// The copy follows the source whatever the language is, so it already holds the right text when it
// is shown later. The fix takes two steps: one in which the new text is observed and one whose
// fixed step writes it.
TEST(AutoFixer, FollowsTheSourceOneFixedStepLaterInEveryLanguage) {
    struct Case {
        const char* name;
        const char* language;
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"Arabic", "ar", "باب دار", qb::text::shapeArabic("باب دار")},
        {"English still fixes the hidden copy", "en", "باب دار", qb::text::shapeArabic("باب دار")},
        {"Latin unchanged", "en", "Start now", "Start now"},
        {"empty source empties the copy", "ar", "", ""},
    };
    for (const auto& c : cases) {
        AutoPair p;
        p.ui.language(c.language);
        // A leftover text makes the empty case count: the source is empty from the start and set
        // to empty again, yet the copy must still be cleared.
        p.copy.setText("stale");
        p.attach();
        // Lets the fixer run once on the empty source, so the text set next arrives as a later
        // change and not as the starting value.
        p.ui.app.step(0.02);
        p.source.setText(c.text);
        p.ui.app.step(0.02);  // observed this frame
        p.ui.app.step(0.02);  // fixed at the next fixed step
        EXPECT_EQ(p.copy.text(), c.want) << c.name;
        EXPECT_EQ(p.source.text(), c.text) << c.name << ": the source keeps its logical text";
    }
}

// Between two frames the source goes to another text and back, so at the next look it equals the
// text already fixed. No new fix may follow from that.
TEST(AutoFixer, SameTextTwiceFixesOnce) {
    AutoPair p;
    p.ui.language("ar");
    p.source.setText("باب");
    p.attach();
    p.ui.runTo(0.1);
    ASSERT_EQ(p.copy.text(), qb::text::shapeArabic("باب"));
    p.copy.setText("marker");  // a second fix would overwrite it
    p.source.setText("دار");
    p.source.setText("باب");
    // Five more frames of 0.02 s, well beyond the two steps a fix needs, so a late overwrite would
    // show.
    p.ui.runTo(0.2);
    EXPECT_EQ(p.copy.text(), "marker");
}

TEST(ManualFixer, RichTargetGetsItsOwnRawTextFixedAtTheEndOfTheFrame) {
    rtltest::Ui ui;
    auto& richRt = qb::createElement(ui.app, "Rich", ui.canvas.object(), {}, {1000, 100});
    auto& rich = richRt.object().add<qb::RichLabel>();
    rich.setText("باب دار");
    auto& measure = ui.label("TranslatorTMP", &rich.object());
    auto& fixer = measure.object().add<ArabicTextManualUpdate>();
    // Sends the result to the rich label instead of the label the fixer sits on, which then serves
    // only to find the line breaks.
    fixer.targetText = rich;
    ui.app.step(0.02);
    EXPECT_FALSE(measure.enabled()) << "the measuring label is never drawn";
    ui.language("ar");
    // Raising the event runs no frame, so the next check sees the rich label before the delayed
    // fix.
    UpdateAPIManager::onLangChanged.in(ui.app).raise("ar");
    EXPECT_EQ(rich.text(), "باب دار") << "not before the end of the frame";
    ui.app.step(0.02);
    EXPECT_EQ(rich.text(), qb::text::shapeArabic("باب دار"));
    // A second event must not turn the fixed words back.
    UpdateAPIManager::onCampaignChanged.in(ui.app).raise("c");
    ui.app.step(0.02);
    // Shaping text that is already in visual order would swap its two words again, so the fixer
    // has to recognise its own output in the target.
    EXPECT_EQ(rich.text(), qb::text::shapeArabic("باب دار"));
    // A new logical text (the screen texts' reload) is taken and fixed.
    rich.setText("سور نهر");
    UpdateAPIManager::onLangChanged.in(ui.app).raise("ar");
    ui.app.step(0.02);
    EXPECT_EQ(rich.text(), qb::text::shapeArabic("سور نهر"));
}

TEST(ManualFixer, PlaceholderAwayFromArabicAlignsLeftAndKeepsItsText) {
    rtltest::Ui ui;
    ui.language("ar");
    auto& ph = ui.label("Placeholder", nullptr, 1000, "اسم");
    // Neither alignment expected below is this one, so both checks prove that the fixer wrote a
    // value.
    ph.setAlignment(qb::TextAnchor::UpperCenter);
    auto& fixer = ph.object().add<ArabicTextManualUpdate>();
    // The logical text is handed over by hand, and FixTextForUI then works from it without a
    // language event.
    fixer.Text = ph.text();
    fixer.isInputField = true;
    fixer.FixTextForUI();
    ui.app.step(0.02);
    EXPECT_EQ(ph.alignment(), qb::TextAnchor::MiddleRight);
    const std::string fixed = ph.text();
    ui.language("en");
    UpdateAPIManager::onLangChanged.in(ui.app).raise("en");
    ui.app.step(0.02);
    EXPECT_EQ(ph.alignment(), qb::TextAnchor::MiddleLeft);
    // Leaving Arabic changes only the alignment. The shaped text stays until something else writes
    // the logical text of the new language.
    EXPECT_EQ(ph.text(), fixed);
}

TEST(ManualFixer, WorldLabelFixedInPlaceOnce) {
    rtltest::Ui ui;
    auto& o = ui.app.createObject("World");
    auto& w = o.add<qb::WorldLabel>();
    w.setText("باب دار");
    auto& fixer = o.add<ArabicTextManualUpdateRichText>();
    ui.app.step(0.02);
    // The label is switched off after the first frame although no Arabic has been chosen yet.
    EXPECT_FALSE(w.enabled());
    ui.language("ar");
    // The text is checked straight after each event, with no step between: this fixer works at
    // once, unlike the one that waits for the end of the frame. The second round shows that it
    // starts from the stored logical text and not from the label's shaped one.
    for (int i = 0; i < 2; ++i) {
        UpdateAPIManager::onLangChanged.in(ui.app).raise("ar");
        EXPECT_EQ(w.text(), qb::text::shapeArabic("باب دار")) << "event " << i;
    }
    EXPECT_EQ(fixer.Text, "باب دار");
}

}  // namespace

namespace {

// Stands in for the stored content's reload, which the selection schedules for the end of the
// frame before it raises the language event.
struct ReloadAtEndOfFrame : qb::Component {
    qb::Ref<qb::Label> label;
    std::string text;
    void schedule() { startRoutine(run()); }
    qb::Routine run() {
        co_await qb::endOfFrame();
        // The routine resumes later than it was started, so the label is looked up only now and a
        // null reference is skipped.
        if (auto* l = label.get()) l->setText(text);
    }
};

// Both the reload and the fix wait for the end of the same frame. When the event is raised the
// label still says "Name", so a fixer that took the text at that moment would put the old one back
// over the reloaded one.
TEST(ManualFixer, FixesTheTextsTheReloadWroteInTheSameFrame) {
    rtltest::Ui ui;
    ui.language("ar");
    auto& ph = ui.label("Placeholder", nullptr, 1000, "Name");
    auto& fixer = ph.object().add<ArabicTextManualUpdate>();
    fixer.isInputField = true;
    auto& reload = ui.app.createObject("Parser").add<ReloadAtEndOfFrame>();
    reload.label = ph;
    reload.text = "اسم اللاعب";
    ui.app.step(0.02);
    // The reload must be scheduled before the event is raised: that order lets it write first and
    // the fixer read what it wrote.
    reload.schedule();
    UpdateAPIManager::onLangChanged.in(ui.app).raise("ar");
    ui.app.step(0.02);
    EXPECT_EQ(ph.text(), qb::text::shapeArabic("اسم اللاعب"));
}

}  // namespace
