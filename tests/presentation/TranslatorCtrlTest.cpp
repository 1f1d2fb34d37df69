// The right-to-left controller on the simulated clock: attach, activation, switching back and
// forth, the singleton, and what it must leave alone (logical texts, the recorded look).
#include <gtest/gtest.h>

#include "content/UpdateAPIManager.h"
#include "platform/text/ArabicShaper.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RichLabel.h"
#include "presentation/ArabicAutoUpdateText.h"
#include "presentation/ArabicTextManualUpdate.h"
#include "presentation/ArabicTranslatorCtrl.h"
#include "presentation/CutSentence.h"
#include "presentation/RtlText.h"
#include "tests/presentation/PresentationFixture.h"

namespace {

const std::string kTitle = "باب دار";
const std::string kAnswer = "القاهرة";

// The members are built in the order they are declared, after the base with its app and canvas.
// The field and dropdown objects must therefore stand above the labels that are created under
// them.
struct Screen : rtltest::Ui {
    qb::Label& title = label("Title", nullptr, 1000, kTitle);
    qb::Label& answer = label("Answer", nullptr, 1000, kAnswer);
    qb::Label& half = label("Half", nullptr, 1000, "نهر");
    qb::Label& flip = label("Flip", nullptr, 1000, "سور");
    qb::Label& excepted = label("Excepted", nullptr, 1000, "Keep");
    qb::Label& cut = label("Cut", nullptr, 1000, "باب دار سور نهر");
    qb::SceneObject& fieldObj = qb::createElement(app, "NameField", canvas.object()).object();
    qb::InputField& field = fieldObj.add<qb::InputField>();
    qb::Label& fieldText = label("Text", &fieldObj);
    qb::Label& placeholder = label("Placeholder", &fieldObj, 1000, "اسم");
    qb::Label& extra = label("Extra", &fieldObj, 1000, "x");
    qb::SceneObject& dropObj = qb::createElement(app, "Division", canvas.object()).object();
    qb::Dropdown& dropdown = dropObj.add<qb::Dropdown>();
    qb::Label& caption = label("Caption", &dropObj, 1000, "قسم");
    qb::Label& item = label("Item", &dropObj, 1000, "قسم");
    qb::RichLabel* rich = nullptr;
    ArabicTranslatorCtrl* ctrl = nullptr;

    explicit Screen(const std::string& lang) {
        language(lang);
        // Half transparent, so that a look restored from the record can be told from one simply
        // set back to opaque.
        half.setColor({1, 1, 1, 0.5f});
        flip.object().setTag(std::string(rtl::kFlipTag));
        cut.object().add<CutSentence>().symbolsLimit = 10;
        // The parts are connected before the text is set, so the field can pass the text on to its
        // label.
        field.setTextComponent(&fieldText);
        field.setPlaceholder(&placeholder);
        field.setText("علي");
        dropdown.setCaptionText(&caption);
        dropdown.setItemText(&item);
        auto& richRt = qb::createElement(app, "Rich", canvas.object(), {}, {1000, 100});
        rich = &richRt.object().add<qb::RichLabel>();
        rich->setText("باب دار");
        auto& o = app.createObject("RTL");
        ctrl = &o.add<ArabicTranslatorCtrl>();
        // Set after the controller is added but before the first step; no frame runs inside the
        // constructor.
        ctrl->UIRoots.emplace_back(canvas.object());
        ctrl->exceptionTextsArr.emplace_back(excepted.object());
        ctrl->font = font;
    }
    // Finds the copy by its name under the source label. The result is null until the controller
    // has attached one, and the helpers below rely on that.
    qb::SceneObject* copyOf(qb::Label& l) { return l.object().findChild(l.object().name() + "_ArabicTranslator"); }
    qb::Label* copyLabel(qb::Label& l) {
        auto* c = copyOf(l);
        return c ? c->get<qb::Label>() : nullptr;
    }
    // A copy that is missing and one that is switched off both count as not shown.
    bool shown(qb::Label& l) {
        auto* c = copyOf(l);
        return c && c->activeSelf();
    }
    // The language is stored before the event is raised, so a listener that reads the preferences
    // already finds the new one.
    void switchTo(const std::string& lang) {
        language(lang);
        UpdateAPIManager::onLangChanged.in(app).raise(lang);
    }
};

TEST(TranslatorCtrl, ArabicAtStartAttachesAtSixAndShowsAtSeven) {
    Screen s("ar");
    struct Moment {
        double t;
        bool flag, fixer, transparent;
    };
    // Each time lies between two stages. The flag goes up at about 5 s, the fixers and copies come
    // at 6 s, and the sources turn transparent at 7 s. At 6.5 s the copy is therefore active while
    // its source is still opaque.
    const Moment moments[] = {{4.9, false, false, false}, {5.5, true, false, false}, {6.5, true, true, false},
                              {7.1, true, true, true}};
    for (const auto& m : moments) {
        s.runTo(m.t);
        EXPECT_EQ(s.ctrl->areArabicTranslatorsAdded, m.flag) << m.t;
        EXPECT_EQ(s.title.object().get<ArabicAutoUpdateText>() != nullptr, m.fixer) << m.t;
        EXPECT_EQ(s.shown(s.title), m.fixer) << m.t;
        EXPECT_EQ(s.title.color().a == 0, m.transparent) << m.t;
    }
    EXPECT_EQ(s.copyLabel(s.title)->text(), qb::text::shapeArabic(kTitle));
    EXPECT_EQ(s.title.color().a, 0);
    // The source is hidden by its alpha alone. It stays enabled, so it goes on holding the logical
    // text that the copy is made from.
    EXPECT_TRUE(s.title.enabled());
    EXPECT_EQ(s.flip.alignment(), qb::TextAnchor::MiddleRight);
    EXPECT_EQ(s.copyLabel(s.flip)->alignment(), qb::TextAnchor::MiddleRight);
    // placeholders and rich labels are fixed in place, captions left visible
    EXPECT_EQ(s.placeholder.text(), qb::text::shapeArabic("اسم"));
    EXPECT_EQ(s.placeholder.color().a, 1);
    EXPECT_EQ(s.caption.color().a, 1);
    EXPECT_EQ(s.rich->text(), qb::text::shapeArabic("باب دار"));
    // an excepted label keeps its look; a label under a field that is neither text nor
    // placeholder gets no fixer and turns transparent
    EXPECT_EQ(s.copyOf(s.excepted), nullptr);
    EXPECT_EQ(s.excepted.color().a, 1);
    EXPECT_EQ(s.copyOf(s.extra), nullptr);
    EXPECT_EQ(s.extra.color().a, 0);
    // the dropdown's item label points at the copy; the field's text shows through its copy
    EXPECT_EQ(s.dropdown.itemText(), s.copyLabel(s.item));
    EXPECT_EQ(s.copyLabel(s.fieldText)->text(), qb::text::shapeArabic("علي"));
    // the copy of a cut label has no CutSentence and shows the fixed form of the cut text
    EXPECT_EQ(s.copyOf(s.cut)->get<CutSentence>(), nullptr);
    // The expected value is built from the source's current text, which has already been cut, and
    // not from the full sentence.
    EXPECT_EQ(s.copyLabel(s.cut)->text(), qb::text::shapeArabic(s.cut.text()));
    // a centred label's copy sits at (0, 0) on centre anchors
    auto* copyRt = qb::RectTransform::of(*s.copyOf(s.title));
    EXPECT_EQ(copyRt->anchoredPosition(), (qb::Vec2{0, 0}));
    EXPECT_TRUE(s.title.object().get<ArabicAutoUpdateText>()->setPosToZero);
}

TEST(TranslatorCtrl, EnglishAtStartTouchesNothing) {
    Screen s("en");
    // One second past the time at which an Arabic start would have finished, so nothing can still
    // be on its way.
    s.runTo(8);
    EXPECT_FALSE(s.ctrl->areArabicTranslatorsAdded);
    EXPECT_EQ(s.copyOf(s.title), nullptr);
    EXPECT_EQ(s.title.color().a, 1);
    EXPECT_EQ(s.half.color().a, 0.5f);
}

TEST(TranslatorCtrl, ArabicEnglishArabicKeepsLogicalTextsAndTheRecordedLook) {
    Screen s("ar");
    s.runTo(7.1);
    ASSERT_TRUE(s.shown(s.title));
    // Kept to prove later that the same object is shown again and not a new copy.
    auto* firstCopy = s.copyOf(s.title);

    s.switchTo("en");
    s.app.step(0.02);
    EXPECT_FALSE(s.shown(s.title));
    EXPECT_EQ(s.title.color().a, 1);
    EXPECT_EQ(s.half.color().a, 0.5f) << "the look recorded at attach comes back";
    EXPECT_TRUE(s.title.enabled());
    EXPECT_EQ(s.flip.alignment(), qb::TextAnchor::MiddleLeft);
    EXPECT_EQ(s.fieldText.alignment(), qb::TextAnchor::MiddleLeft);
    // The field has to write into its own label again, or typed text would land in a hidden copy.
    EXPECT_EQ(s.field.textComponent(), &s.fieldText);
    EXPECT_EQ(s.dropdown.itemText(), &s.item);
    // the sources keep their logical texts: the answer check and the field read them
    EXPECT_EQ(s.answer.text(), kAnswer);
    EXPECT_EQ(s.fieldText.text(), "علي");
    EXPECT_EQ(s.field.text(), "علي");
    EXPECT_EQ(s.item.text(), "قسم");

    s.switchTo("ar");
    s.app.step(0.02);
    EXPECT_TRUE(s.shown(s.title));
    EXPECT_EQ(s.copyOf(s.title), firstCopy) << "no second attach";
    // A second fixer on the same source would also go unseen in the texts, so the components are
    // counted.
    EXPECT_EQ(s.title.object().getAll<ArabicAutoUpdateText>().size(), 1u);
    EXPECT_EQ(s.answer.text(), kAnswer);
    EXPECT_EQ(s.copyLabel(s.answer)->text(), qb::text::shapeArabic(kAnswer));
}

// Arabic at 5.1 s puts the attach at about 6.1 s and the activation at about 7.1 s, and English
// comes at 5.6 s, before both. The attach still goes through, as the flag shows, but the later
// stage has to look at the language of that moment and not the one that started it.
TEST(TranslatorCtrl, EnglishWithinTwoSecondsOfArabicEndsHidden) {
    Screen s("en");
    s.runTo(5.1);
    s.switchTo("ar");  // attach at +1 s, activation at +2 s
    s.runTo(5.6);
    s.switchTo("en");
    s.runTo(8);
    EXPECT_TRUE(s.ctrl->areArabicTranslatorsAdded);
    EXPECT_FALSE(s.shown(s.title));
    EXPECT_EQ(s.title.color().a, 1);
    // A placeholder has no copy, so shaping it late would leave Arabic in visual order on an
    // English screen.
    EXPECT_EQ(s.placeholder.text(), "اسم") << "not fixed in place once the language is no longer Arabic";
}

TEST(TranslatorCtrl, CampaignChangeFollowsTheStoredLanguage) {
    for (const char* stored : {"ar", "ru"}) {
        Screen s("en");
        s.runTo(5.1);
        s.language(stored);
        // The event carries a campaign name and no language, so the controller must read the
        // stored one. The 2.4 s that follow cover both the attach and the activation.
        UpdateAPIManager::onCampaignChanged.in(s.app).raise("Other");
        s.runTo(7.5);
        EXPECT_EQ(s.shown(s.title), std::string(stored) == "ar") << stored;
    }
}

TEST(TranslatorCtrl, AttachAutoUpdTwiceMakesOneCopy) {
    Screen s("en");
    auto& l = s.label("Row", nullptr, 1000, "x");
    // The controller starts in English, so nothing is attached apart from these direct calls. The
    // first returns the new fixer, and the second returns null because the label already has one.
    EXPECT_NE(s.ctrl->AttachAutoUpd(l, false), nullptr);
    EXPECT_EQ(s.ctrl->AttachAutoUpd(l, false), nullptr);
    s.app.step(0.02);
    int copies = 0;
    // Children are counted by their name, since a lookup by name would find one copy and miss a
    // second.
    for (auto* c : l.object().children()) copies += rtl::IsCopyName(c->name()) ? 1 : 0;
    EXPECT_EQ(copies, 1);
}

TEST(TranslatorCtrl, SecondControllerRemovesOnlyItsComponent) {
    Screen s("en");
    // This frame lets the first controller become the instance before a rival appears.
    s.app.step(0.02);
    auto& o = s.app.createObject("Second");
    o.add<ArabicTranslatorCtrl>();
    s.app.step(0.02);
    // The object must outlive its surplus controller, as it may carry other components.
    EXPECT_FALSE(o.destroyed());
    EXPECT_EQ(o.get<ArabicTranslatorCtrl>(), nullptr);
    EXPECT_EQ(ArabicTranslatorCtrl::Instance(), s.ctrl);
}

}  // namespace
