/*
 * Fixes a label's text in place, or passes the result on to targetText when one is set. Enabling
 * fixes at once in Arabic; a language or campaign change goes through RefixAtEndOfFrame, which
 * first decides whether the shown text is a new logical text. Text, lastOutput_ and fixed_ carry
 * that decision from one fix to the next.
 */
#include "presentation/ArabicTextManualUpdate.h"

#include "content/UpdateAPIManager.h"
#include "platform/runtime/App.h"
#include "presentation/RtlText.h"

namespace {

void GatherParents(const qb::SceneObject& o, std::vector<qb::Ref<qb::RectTransform>>& list) {
    list.clear();
    for (const qb::SceneObject* p = o.parent(); p; p = p->parent())
        if (auto* rt = qb::RectTransform::of(*p)) list.emplace_back(*rt);
}

}  // namespace

void ArabicTextManualUpdate::GetRectTransformParents(std::vector<qb::Ref<qb::RectTransform>>& list) const {
    GatherParents(object(), list);
}

// True also when the same parents come in another order, since the lists are compared place by
// place.
bool ArabicTextManualUpdate::CheckRectTransformParentsIfChanged() const {
    std::vector<qb::Ref<qb::RectTransform>> now;
    GatherParents(object(), now);
    if (now.size() != OldRectTransformParents.size()) return true;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].get() != OldRectTransformParents[i].get()) return true;
    return false;
}

void ArabicTextManualUpdate::onWake() {
    if (!txt) txt = get<qb::Label>();
    // Taken on waking, before onEnable or a handler can fix the label and onStart can realign it.
    if (auto* t = txt.get()) initAlignment = t->alignment();
    GetRectTransformParents(OldRectTransformParents);
    // Heard also while disabled: the controller switches this component on and off.
    UpdateAPIManager::onLangChanged.in(app()).addForLife(*this, [this](const std::string& l) { ChangeTextAndFix(l); });
    UpdateAPIManager::onCampaignChanged.in(app()).addForLife(*this,
                                                              [this](const std::string& c) { OnCampaignChanged(c); });
}

void ArabicTextManualUpdate::onEnable() {
    if (rtl::IsArabic(app())) FixTextForUI();
}

void ArabicTextManualUpdate::onStart() {
    if (!txt) txt = get<qb::Label>();
    if (!rectTransform) rectTransform = get<qb::RectTransform>();
    auto* t = txt.get();
    if (!t) return;
    if (isInputField) {
        t->setAlignment(rtl::IsArabic(app()) ? qb::TextAnchor::MiddleRight : initAlignment);
    } else {
        app().log().info("xs.enabled = false");
        if (t->enabled()) t->setEnabled(false);
    }
}

// The argument is not used: the routine asks for the language after the wait, when it has settled
// for the frame.
void ArabicTextManualUpdate::ChangeTextAndFix(const std::string&) { startRoutine(RefixAtEndOfFrame()); }

void ArabicTextManualUpdate::OnCampaignChanged(const std::string&) { startRoutine(RefixAtEndOfFrame()); }

qb::Routine ArabicTextManualUpdate::RefixAtEndOfFrame() {
    co_await qb::endOfFrame();
    auto* t = txt.get();
    if (rtl::IsArabic(app())) {
        auto* rich = targetText.get();
        if (rich || t) {
            // targetText wins over the own label, as it is the one on show. If language and
            // campaign change in one frame, the second routine finds the first one's output, keeps
            // Text and fixes from it again.
            const std::string& now = rich ? rich->text() : t->text();
            // A text that is still the own output is already fixed: fixing it again would turn
            // its words back.
            if (!fixed_ || now != lastOutput_) Text = now;
        }
        FixTextForUI();
        if (isInputField && t) t->setAlignment(qb::TextAnchor::MiddleRight);
    } else if (t && !rtl::IsCopyName(t->object().name())) {
        t->setAlignment(qb::TextAnchor::MiddleLeft);
    }
}

void ArabicTextManualUpdate::FixTextForUI() {
    auto* t = txt.get();
    if (!t) return;
    if (!Text.empty()) {
        rtl::FixInto(*t, Text, ShowTashkeel, UseHinduNumbers);
        // Read back from the label, so that the later comparison is with exactly what the label
        // returns.
        lastOutput_ = t->text();
        fixed_ = true;
    }
    if (auto* rich = targetText.get()) {
        rich->setText(t->text());
        // With a target, RefixAtEndOfFrame compares against the target's text, so that is the
        // output to remember. Before a first fix there is none, and the target just gets the
        // label's text.
        if (fixed_) lastOutput_ = rich->text();
    }
}

// Both parameters are taken by value because the routine outlives the call; the label may be gone
// after the wait, hence the test.
qb::Routine ArabicTextManualUpdate::SetTranslationToTarget(qb::Ref<qb::TextGraphic> label, std::string text) {
    co_await qb::endOfFrame();
    if (auto* l = label.get()) l->setText(std::move(text));
}
