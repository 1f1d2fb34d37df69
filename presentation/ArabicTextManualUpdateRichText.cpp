/*
 * Works in two steps: ChangeTextAndFix decides which string is the logical text, and FixTextForUI
 * writes its visual form to the label. lastOutput_ and fixed_ link the two, so the visual form is
 * not mistaken for new input on the next event. onWake records the alignment that the non-Arabic
 * branches restore.
 */
#include "presentation/ArabicTextManualUpdateRichText.h"

#include "content/UpdateAPIManager.h"
#include "platform/runtime/App.h"
#include "presentation/RtlText.h"

void ArabicTextManualUpdateRichText::onWake() {
    if (!txt) txt = get<qb::WorldLabel>();
    if (auto* t = txt.get()) initAlignment = t->alignment();
    OldRectTransformParents.clear();
    for (const qb::SceneObject* p = object().parent(); p; p = p->parent())
        if (auto* rt = qb::RectTransform::of(*p)) OldRectTransformParents.emplace_back(*rt);
    UpdateAPIManager::onLangChanged.in(app()).addForLife(*this, [this](const std::string& l) { ChangeTextAndFix(l); });
    UpdateAPIManager::onCampaignChanged.in(app()).addForLife(*this,
                                                              [this](const std::string& c) { OnCampaignChanged(c); });
}

void ArabicTextManualUpdateRichText::onStart() {
    if (!txt) txt = get<qb::WorldLabel>();
    if (!rectTransform) rectTransform = get<qb::RectTransform>();
    auto* t = txt.get();
    if (!t) return;
    if (!isInputField) {
        app().log().info("xs.enabled = false");
        if (t->enabled()) t->setEnabled(false);
    } else if (!rtl::IsArabic(app())) {
        t->setAlignment(initAlignment);
    }
}

void ArabicTextManualUpdateRichText::ChangeTextAndFix(const std::string&) {
    auto* t = txt.get();
    if (!t) return;
    if (rtl::IsArabic(app())) {
        // A label text equal to lastOutput_ is already in visual form, and taking it as Text would
        // fix it twice. A different one was written from elsewhere since.
        if (!fixed_ || t->text() != lastOutput_) Text = t->text();
        FixTextForUI();
    } else if (!rtl::IsCopyName(t->object().name())) {
        t->setAlignment(initAlignment);
    }
}

void ArabicTextManualUpdateRichText::FixTextForUI() {
    auto* t = txt.get();
    if (!t || Text.empty()) return;
    rtl::FixInto(*t, Text, ShowTashkeel, UseHinduNumbers);
    // Read back from the label, because the next comparison is with the label's text.
    lastOutput_ = t->text();
    fixed_ = true;
}
