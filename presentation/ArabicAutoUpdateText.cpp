/*
 * Keeps a separate display label showing the fixed form of a source label's text. onFrame notices
 * a change and PutTextToTranslator starts a routine, which waits for the next fixed step and calls
 * FixTextForUI. observed_ is the last text onFrame saw and oldText the last one the routine fixed;
 * they differ while a fix is pending.
 */
#include "presentation/ArabicAutoUpdateText.h"

#include "platform/runtime/App.h"
#include "presentation/RtlText.h"

namespace {

// Lists the nearest parent first, without the object itself, and skips parents that have no
// RectTransform.
void GatherParents(const qb::SceneObject& o, std::vector<qb::Ref<qb::RectTransform>>& list) {
    list.clear();
    for (const qb::SceneObject* p = o.parent(); p; p = p->parent())
        if (auto* rt = qb::RectTransform::of(*p)) list.emplace_back(*rt);
}

// Compares identity and order, so a move to another parent counts as a change even when the depth
// stays the same.
bool ParentsDiffer(const qb::SceneObject& o, const std::vector<qb::Ref<qb::RectTransform>>& old) {
    std::vector<qb::Ref<qb::RectTransform>> now;
    GatherParents(o, now);
    if (now.size() != old.size()) return true;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].get() != old[i].get()) return true;
    return false;
}

}  // namespace

qb::RectTransform* ArabicAutoFixer::VisibleTextRectT() {
    // Looked up on first use and then kept, so visibleText has to be set to its final label before
    // that.
    if (!visibleTextRectT_)
        if (auto* v = visibleText.get()) visibleTextRectT_ = v->rectTransform();
    return visibleTextRectT_.get();
}

void ArabicAutoFixer::GetRectTransformParents(std::vector<qb::Ref<qb::RectTransform>>& list) const {
    GatherParents(object(), list);
}

bool ArabicAutoFixer::CheckRectTransformParentsIfChanged() const {
    return ParentsDiffer(object(), OldRectTransformParents);
}

void ArabicAutoFixer::onWake() { GetRectTransformParents(OldRectTransformParents); }

void ArabicAutoFixer::onEnable() {
    if (!txt) txt = get<qb::Label>();
    auto* source = txt.get();
    if (auto* shown = VisibleTextRectT(); shown && source) {
        // Re-seated beside the source and back, so the copy sits where the source is now.
        auto* sourceRt = source->rectTransform();
        shown->setParent(source->object().parent(), true);
        shown->setAnchoredPosition(setPosToZero || !sourceRt ? qb::Vec2{0, 0} : sourceRt->anchoredPosition());
        shown->setParent(&source->object(), true);
        shown->setLocalScale({1, 1, 1});
    }
    if (rtl::IsArabic(app())) PutTextToTranslator();
}

void ArabicAutoFixer::onStart() {
    if (!txt) txt = get<qb::Label>();
    if (!rectTransform) rectTransform = get<qb::RectTransform>();
    if (auto* source = txt.get()) {
        // Recorded here because later fixes of an input field overwrite the source's alignment.
        initAlignment = source->alignment();
        if (variant_.clearSourceAtStart && source->enabled()) source->setColor({1, 1, 1, 0});
    }
}

void ArabicAutoFixer::onFrame() {
    auto* source = txt.get();
    if (!source) return;
    // observed_ starts unset, so the first frame schedules a fix even for an empty text, which
    // then clears the display.
    if (observed_ && *observed_ == source->text()) return;
    observed_ = source->text();
    PutTextToTranslator();
}

void ArabicAutoFixer::onFixedStep() {
    if (!setPosToZero) return;
    if (auto* shown = VisibleTextRectT()) shown->setAnchoredPosition({0, 0});
}

void ArabicAutoFixer::PutTextToTranslator() {
    if (variant_.fixOnlyWhenActive && !object().activeInHierarchy()) return;
    startRoutine(FixNextFixedStep());
}

qb::Routine ArabicAutoFixer::FixNextFixedStep() {
    co_await qb::nextFixedStep();
    auto* source = txt.get();
    if (!source) co_return;
    // The text is read after the wait. If it goes from "a" to "ab" within one step, two routines
    // run: the first fixes "ab" and the second stops here.
    if (oldText && *oldText == source->text()) co_return;
    Text = source->text();
    FixTextForUI();
    oldText = source->text();
}

void ArabicAutoFixer::FixTextForUI() {
    auto* shown = visibleText.get();
    if (Text.empty() || !shown) {
        if (shown) shown->setText("");
        return;
    }
    rtl::FixInto(*shown, Text, ShowTashkeel, UseHinduNumbers);
    if (!isInputField) return;
    auto* source = txt.get();
    // Source and display are aligned together. Outside Arabic, a display whose name passes
    // IsCopyName leaves both as they are.
    if (rtl::IsArabic(app())) {
        shown->setAlignment(qb::TextAnchor::MiddleRight);
        if (source) source->setAlignment(qb::TextAnchor::MiddleRight);
    } else if (!rtl::IsCopyName(shown->object().name())) {
        const auto a = variant_.inputAlignsToInit ? initAlignment : qb::TextAnchor::MiddleLeft;
        shown->setAlignment(a);
        if (source) source->setAlignment(a);
    }
}
