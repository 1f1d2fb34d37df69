/*
 * Gathers the labels under the UI roots, gives them fixers and then switches between the two
 * looks. An event or the first timed call enters SetupAllTexts, which either switches at once or
 * starts two routines: one attaches, the other shows the result. The attach pass fills textsArr,
 * looks_ and the lists of placeholders and captions, and SetTranslatorsActive reads them on later
 * switches, so attaching has to come first.
 */
#include "presentation/ArabicTranslatorCtrl.h"

#include <algorithm>

#include "content/UpdateAPIManager.h"
#include "platform/runtime/App.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "presentation/ArabicAutoUpdateText.h"
#include "presentation/ArabicTextManualUpdate.h"
#include "presentation/CutSentence.h"
#include "presentation/RectTransformExtensions.h"
#include "presentation/RtlText.h"

namespace {

template <class T> bool Listed(const std::vector<qb::Ref<T>>& list, const T* item) {
    return std::any_of(list.begin(), list.end(), [&](const qb::Ref<T>& r) { return r.is(item); });
}

template <class T> void AddOnce(std::vector<qb::Ref<T>>& list, T& item) {
    if (!Listed(list, &item)) list.emplace_back(item);
}

}  // namespace

ArabicTranslatorCtrl* ArabicTranslatorCtrl::Instance() { return qb::instanceOf<ArabicTranslatorCtrl>(); }

void ArabicTranslatorCtrl::onWake() { qb::claimInstance(*this, qb::InstancePolicy::FirstWinsRemoveComponent); }

void ArabicTranslatorCtrl::onStart() {
    // A component that did not win the claim in onWake subscribes to nothing, so two controllers
    // never attach fixers to the same labels.
    if (Instance() != this) return;
    startRoutine(StartRoutine());
}

qb::Routine ArabicTranslatorCtrl::StartRoutine() {
    // Subscribed before the wait, so a change in the first 5 s is still handled. The campaign
    // handler ignores its argument and goes by the stored language.
    UpdateAPIManager::onLangChanged.in(app()).addForLife(*this, [this](const std::string& l) { SetupAllTexts(l); });
    UpdateAPIManager::onCampaignChanged.in(app()).addForLife(*this, [this](const std::string&) { SetupAllTexts(); });
    co_await qb::waitSeconds(5);
    SetupAllTexts();
}

void ArabicTranslatorCtrl::SetupAllTexts() {
    SetupAllTexts(app().service<qb::Preferences>().getText("SelectedLanguagePrefs"));
}

// Three cases: "en" switches off at once; the first "ar" attaches after 1 s and shows after 2 s; a
// later "ar" finds the fixers in place and switches on at once.
void ArabicTranslatorCtrl::SetupAllTexts(const std::string& curLanguage) {
    if (curLanguage != "ar") {
        SetTranslatorsActive(false);
        return;
    }
    if (areArabicTranslatorsAdded) {
        SetTranslatorsActive(true);
        return;
    }
    startRoutine(AttachTranslatorsToUITexts(curLanguage));
    startRoutine(SetTranslatorsActive(true, 2.0f));
}

qb::Routine ArabicTranslatorCtrl::SetTranslatorsActive(bool isActive, float delay) {
    // The delay has to be longer than the 1 s wait of the attach routine, since the switch works
    // on the labels gathered there.
    co_await qb::waitSeconds(delay);
    // The language may have changed while this waited: the stored one decides.
    SetTranslatorsActive(isActive && rtl::IsArabic(app()));
}

qb::Routine ArabicTranslatorCtrl::AttachTranslatorsToUITexts(std::string curLanguage) {
    // Set before the wait: a second "ar" event within that second then takes the switch branch in
    // SetupAllTexts and starts no second attach pass.
    if (curLanguage == "ar") areArabicTranslatorsAdded = true;
    co_await qb::waitSeconds(1);
    GatherAndAttach(curLanguage);
}

void ArabicTranslatorCtrl::GatherAndAttach(const std::string& curLanguage) {
    for (auto& root : UIRoots)
        if (auto* r = root.get())
            for (auto* c : r->getAllInChildren<qb::Canvas>(true)) canvasesArr.emplace_back(*c);
    for (auto& canvasRef : canvasesArr) {
        auto* canvas = canvasRef.get();
        if (!canvas || Listed(exceptionCanvasesTArr, &canvas->object())) continue;
        for (auto* t : canvas->object().getAllInChildren<qb::Label>(true)) textsArr.emplace_back(*t);
        for (auto* t : canvas->object().getAllInChildren<qb::RichLabel>(true)) richTextsArr.emplace_back(*t);
    }
    // Drops dead references and excepted labels before anything is recorded or attached, so an
    // excepted label is not touched by later switches either.
    std::erase_if(textsArr, [this](const qb::Ref<qb::Label>& t) {
        return !t || Listed(exceptionTextsArr, &t->object());
    });
    // Has to run before the attach loop, because AttachAutoUpd disables its source. try_emplace
    // keeps the first look recorded for a label that is listed twice.
    for (auto& ref : textsArr)
        if (auto* t = ref.get()) looks_.try_emplace(t, Look{t->color().a, t->enabled()});

    // A switch away from Arabic during the wait must not leave texts fixed in place.
    const std::string language = curLanguage == "ar" && !rtl::IsArabic(app()) ? std::string() : curLanguage;
    const std::vector<qb::Ref<qb::Label>> labels = textsArr;
    for (auto& ref : labels) {
        auto* t = ref.get();
        if (!t) continue;
        const auto fields = rtl::InParents<qb::InputField>(t->object());
        const auto dropdowns = rtl::InParents<qb::Dropdown>(t->object());
        if (fields.empty() && dropdowns.empty()) {
            AttachAutoUpd(*t, false);
            continue;
        }
        // Inside a field the role decides: the typed text gets a display copy, because the field
        // goes on reading the source, while the placeholder is fixed in place.
        for (auto* field : fields) {
            if (field->textComponent() == t) {
                if (auto* copy = AttachAutoUpd(*t, true)) AddOnce(inputFieldsTexts, copy->object());
            } else if (field->placeholder() == t) {
                AttachManualUpd(*t, true, language);
                AddOnce(inputFieldsPlaceholders, t->object());
            }
        }
        // The caption is listed so that SetTranslatorsActive leaves its colour and enabled state
        // alone; the item text gets a display copy.
        for (auto* dropdown : dropdowns) {
            if (auto* caption = dropdown->captionText()) AddOnce(dropDownTexts, caption->object());
            if (dropdown->itemText() == t) AttachAutoUpd(*t, false);
        }
    }
    for (auto& ref : std::vector<qb::Ref<qb::RichLabel>>(richTextsArr))
        if (auto* r = ref.get()) AttachManualUpd(*r, false, language);
}

qb::Label* ArabicTranslatorCtrl::AttachAutoUpd(qb::Label& sourceText, bool isInputField) {
    for (auto* l : sourceText.object().getAllInChildren<qb::Label>(false))
        if (rtl::IsCopyName(l->object().name())) return nullptr;
    qb::SceneObject& source = sourceText.object();
    // Cloned before the fixer is added below, so the copy does not carry a fixer of its own.
    qb::SceneObject& clone = source.clone(source.parent(), source.position(), source.rotation());
    // A CutSentence left on the copy would cut the visual form, where the end of the string need
    // not be the end of the sentence.
    if (auto* cut = clone.get<CutSentence>()) app().destroy(*cut);
    // SetTranslatorsActive finds the copy by exactly this name: "Title" gives
    // "Title_ArabicTranslator". Renaming the source afterwards would break that link.
    clone.setName(source.name() + std::string(rtl::kCopyMark));
    auto* sourceRt = qb::RectTransform::of(source);
    auto* cloneRt = qb::RectTransform::of(clone);
    if (sourceRt && cloneRt) cloneRt->setAnchoredPosition(sourceRt->anchoredPosition());
    if (cloneRt) {
        cloneRt->setParent(&source, true);
        // The copy is now a child of its source, so scale 1 means the source's own scale. A 0.5
        // taken over from the source would apply on top of the source's 0.5.
        cloneRt->setLocalScale({1, 1, 1});
    } else {
        clone.setParent(&source, true);
        clone.transform().localScale = {1, 1, 1};
    }
    auto& fixer = source.add<ArabicAutoUpdateText>();
    auto* copy = clone.get<qb::Label>();
    if (copy && (isInputField || source.tag() == rtl::kFlipTag)) copy->setAlignment(qb::TextAnchor::MiddleRight);
    fixer.visibleText = copy;
    fixer.isInputField = isInputField;
    fixer.Text = sourceText.text();
    // Hides the source until the switch, which enables it again with alpha 0.
    sourceText.setEnabled(false);
    if (cloneRt && RectTransformExtensions::GetAnchorType(*cloneRt) == AnchorPresets::MiddleCenter) {
        RectTransformExtensions::SetAnchor(*cloneRt, AnchorPresets::MiddleCenter, 0, 0);
        fixer.setPosToZero = true;
    }
    // The clone brought the source's children along, and they would be drawn twice. The loop walks
    // a copy of the list, as destroying may change the original.
    for (auto* child : std::vector<qb::SceneObject*>(clone.children())) app().destroy(*child);
    return copy;
}

void ArabicTranslatorCtrl::AttachManualUpd(qb::Label& sourceText, bool isInputField, const std::string& curLang) {
    auto& fixer = sourceText.object().add<ArabicTextManualUpdate>();
    fixer.Text = sourceText.text();
    fixer.txt = sourceText;
    fixer.rectTransform = sourceText.rectTransform();
    fixer.isInputField = isInputField;
    // The language is empty if Arabic was left during the wait; the fixer is then attached with
    // its logical text but changes nothing yet.
    if (curLang == "ar") fixer.FixTextForUI();
}

void ArabicTranslatorCtrl::AttachManualUpd(qb::RichLabel& sourceText, bool isInputField, const std::string& curLang) {
    qb::SceneObject& rich = sourceText.object();
    // Clears measuring labels of an earlier attach, so the rich label ends up with a single child
    // of that name.
    for (auto* child : std::vector<qb::SceneObject*>(rich.children()))
        if (child->name() == "TranslatorTMP") {
            child->setParent(nullptr, false);
            app().destroy(*child);
        }
    auto& measure = app().createObject("TranslatorTMP");
    auto& rt = measure.add<qb::RectTransform>();
    rt.setParent(&rich, false);
    // The measuring label covers the rich label's own rectangle, so the lines wrap at its width
    // whatever the rich label's anchors in its parent are.
    rt.setAnchors({0, 0}, {1, 1});
    rt.setAnchoredPosition({0, 0});
    rt.setSizeDelta({0, 0});
    auto& label = measure.add<qb::Label>();
    label.setFont(font ? font : sourceText.font());
    label.setFontSize(sourceText.fontSize());
    // The measuring label must not be seen: it has the rich label's font size and wrapping width,
    // while the result goes to targetText.
    qb::Color c = label.color();
    c.a = 0;
    label.setColor(c);
    auto& fixer = measure.add<ArabicTextManualUpdate>();
    fixer.targetText = sourceText;
    fixer.txt = label;
    fixer.Text = sourceText.text();
    fixer.rectTransform = sourceText.rectTransform();
    fixer.isInputField = isInputField;
    if (curLang == "ar") fixer.FixTextForUI();
}

void ArabicTranslatorCtrl::SetTranslatorsActive(bool isActive) {
    // Sets the look of each gathered label from isActive and looks_ rather than toggling it, so
    // repeating a call with the same value gives the same result.
    for (auto& ref : std::vector<qb::Ref<qb::Label>>(textsArr)) {
        auto* s = ref.get();
        if (!s) continue;
        qb::SceneObject& so = s->object();
        if (auto* manual = so.get<ArabicTextManualUpdate>()) manual->setEnabled(isActive);
        if (auto* autoFix = so.get<ArabicAutoUpdateText>(); autoFix && autoFix->isInputField)
            s->setAlignment(isActive ? qb::TextAnchor::MiddleRight : qb::TextAnchor::MiddleLeft);
        const std::string copyName = so.name() + std::string(rtl::kCopyMark);
        for (auto* child : std::vector<qb::SceneObject*>(so.children())) {
            if (child->name() != copyName) continue;
            child->setActive(isActive);
            auto* c = child->get<qb::Label>();
            // The source keeps its logical text: the copy's text is the visual form, and the
            // input field and the quiz's answer check read the source.
            for (auto* field : rtl::InParents<qb::InputField>(so)) field->setTextComponent(s);
            for (auto* dropdown : rtl::InParents<qb::Dropdown>(so)) {
                // The item text may be the source or the copy, depending on the last switch.
                // Accepting both lets the dropdown be moved in either direction, and a dropdown
                // that uses another label is left alone.
                const bool points = dropdown->itemText() == s || (c && dropdown->itemText() == c);
                if (!points) continue;
                if (isActive && c) dropdown->setItemText(c);
                if (!isActive) dropdown->setItemText(s);
            }
        }
        // Placeholders and captions are themselves what the user sees, so making them transparent
        // would leave nothing visible.
        if (!Listed(inputFieldsPlaceholders, &so) && !Listed(dropDownTexts, &so)) {
            qb::Color color = s->color();
            if (isActive) {
                color.a = 0;
                s->setEnabled(true);
            } else {
                // Back to the look it had before the attach pass, not a forced opaque one.
                auto it = looks_.find(s);
                // A label with alpha 0.4 goes to 0 in Arabic and comes back to 0.4. One without a
                // recorded look falls back to alpha 1 and enabled.
                const Look look = it == looks_.end() ? Look{} : it->second;
                color.a = look.alpha;
                s->setEnabled(look.enabled);
            }
            s->setColor(color);
        }
        if (so.tag() == rtl::kFlipTag) s->setAlignment(isActive ? qb::TextAnchor::MiddleRight : qb::TextAnchor::MiddleLeft);
    }
}
